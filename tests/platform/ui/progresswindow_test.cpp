// The progress window of long work: it follows the work, and its 取消 stops the
// work at its next step.
#include "platform/ui/progresswindow.h"
#include "printing/ui/pdftools.h"

#include <QProgressDialog>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vendrel;

TEST(ProgressWindow, FollowsTheWorkAndCancelStopsItAtTheNextStep)
{
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    ProgressWindow window(QStringLiteral("正在结转月租..."), QStringLiteral("rolloverProgress"), &parent);
    const Progress progress = window.progress();
    EXPECT_TRUE(progress(0, 100000));
    auto *dialog = parent.findChild<QProgressDialog *>(QStringLiteral("rolloverProgress"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->maximum(), 100000);
    EXPECT_TRUE(progress(100000, 100000)); // the last step always shows
    EXPECT_EQ(dialog->value(), 100000);
    dialog->setValue(40000);
    dialog->show();
    test::saveForALook(*dialog, QStringLiteral("progress-window.png"));

    dialog->cancel();
    EXPECT_FALSE(progress(40001, 100000));
    window.finish();
}
