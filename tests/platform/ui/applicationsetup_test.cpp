#include "platform/ui/applicationsetup.h"

#include <QApplication>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace vendrel;

// Message boxes without a title of their own carry the program's name, and Qt's
// print and page set-up dialogs speak Chinese.
TEST(ApplicationSetup, NamesTheProgramAndTranslatesQtsDialogs)
{
    const Status set = setUpApplication(*qApp);
    ASSERT_TRUE(set) << set.message().toStdString();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Vendrel"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Vendrel"));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("打印"));

    // The other tests of this program expect Qt's untranslated texts.
    for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}
