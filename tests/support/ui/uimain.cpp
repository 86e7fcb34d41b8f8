// Test main for the windows: one QApplication (offscreen unless told otherwise).
#include "support/childprocess.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const std::optional<int> child = vendrel::test::runChildJob())
        return *child;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
