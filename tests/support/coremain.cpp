// Test main for the rules: an event loop without any window system.
#include "support/childprocess.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (const std::optional<int> child = vendrel::test::runChildJob())
        return *child;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
