// The suspension window driven through its controls: the job chosen by the
// command, the captions, the Enter chain of the date boxes, the refusals and the
// record written. A picture goes to VENDREL_RENDER_DIR when it is set.
#include "billing/ui/suspensionwindow.h"

#include "billing/rollover.h"
#include "billing/ui/rollovercommands.h"
#include "billing/rolloverfixture.h"
#include "support/fakemainview.h"
#include "support/ui/nextmodal.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace vendrel;

namespace {

// Each test starts with two households: 张三 in service as record 2 and 李四 suspended as record 3.
// The suspended state stands in the remarks text, which is why the tests compare remarks.
class SuspensionWindowTest : public ::testing::Test, public test::RolloverFixture {
protected:
    void SetUp() override
    {
        active = addHousehold({{sub::Name, QStringLiteral("张三")}, {sub::Remarks, QStringLiteral("老户，常不在家")},
                               {sub::Rollover, QDateTime(QDate(2009, 1, 15), QTime())}});
        suspended = addHousehold({{sub::Name, QStringLiteral("李四")}, {sub::Remarks, QStringLiteral("于2009年2月1日报停")}});
    }

    // Runs the command on record with handle working in the window it opens.
    void run(SuspensionJob job, int record, const std::function<void(QDialog &)> &handle)
    {
        office->setCurrentRecord(record);
        // Set from inside the callback, so a command that returns without opening a window fails
        // the test at the end instead of passing quietly.
        bool opened = false;
        // Installed before the command, which does not return until its window is closed.
        test::NextModal modal([&](QWidget *w) {
            auto *window = qobject_cast<QDialog *>(w);
            ASSERT_NE(window, nullptr);
            opened = true;
            handle(*window);
            // A window the handler left open is rejected here; otherwise the modal loop, and with
            // it suspensionCommand, would not end.
            if (window->isVisible())
                window->reject();
        });
        suspensionCommand(services, *office, view, job);
        EXPECT_TRUE(opened);
    }

    static QLineEdit *box(QDialog &w, const char *name) { return w.findChild<QLineEdit *>(QLatin1String(name)); }
    static QPushButton *confirm(QDialog &w) { return w.findChild<QPushButton *>(QStringLiteral("confirmButton")); }
    // Types text into the box and releases Enter in it.
    static void enter(QDialog &w, const char *name, const QString &text)
    {
        QLineEdit *b = box(w, name);
        b->setFocus();
        // Clearing first matters when a box is filled twice: after a refused 13, typing 12 would
        // otherwise be added to the old text.
        b->clear();
        QTest::keyClicks(b, text);
        QTest::keyClick(b, Qt::Key_Return);
    }
    // Asks the window, not the application, so it names the focused control even when the window
    // is not the active one. Empty when nothing in it had the focus.
    static QString focused(QDialog &w) { return w.focusWidget() ? w.focusWidget()->objectName() : QString(); }

    test::FakeMainView view{*office};
    int active = 0;
    int suspended = 0;
};

} // namespace

TEST_F(SuspensionWindowTest, SuspendsThroughTheEnterChain)
{
    run(SuspensionJob::Suspend, active, [&](QDialog &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("正在操作的是用户张三"));
        EXPECT_EQ(w.size(), QSize(350, 214));
        EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("dateCaption"))->text(), QStringLiteral("报停起始日"));
        EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("hintLabel"))->text(), QStringLiteral("填入日期后敲回车"));
        auto *suspendRadio = w.findChild<QRadioButton *>(QStringLiteral("suspendRadio"));
        auto *reopenRadio = w.findChild<QRadioButton *>(QStringLiteral("reopenRadio"));
        EXPECT_TRUE(suspendRadio->isChecked() && suspendRadio->isVisible());
        EXPECT_FALSE(reopenRadio->isChecked() || reopenRadio->isVisible());
        EXPECT_FALSE(confirm(w)->isEnabled());

        enter(w, "yearBox", QStringLiteral("2009"));
        EXPECT_EQ(focused(w), QStringLiteral("monthBox"));
        enter(w, "monthBox", QStringLiteral("3"));
        EXPECT_EQ(focused(w), QStringLiteral("dayBox"));
        enter(w, "dayBox", QStringLiteral("1"));
        EXPECT_TRUE(confirm(w)->isEnabled());
        EXPECT_EQ(focused(w), QStringLiteral("confirmButton"));
        QTest::keyClick(confirm(w), Qt::Key_Return); // the further Enter presses it
        EXPECT_FALSE(w.isVisible());
    });
    // The remark is replaced whole; the old text about the household is gone.
    EXPECT_EQ(record(active).remarks, QStringLiteral("于2009年3月1日报停"));
    // Suspending leaves the last rollover date alone, unlike reopening, which sets it.
    EXPECT_EQ(record(active).rollover, QDateTime(QDate(2009, 1, 15), QTime()));
    EXPECT_EQ(view.currentShown, 1);
}

TEST_F(SuspensionWindowTest, ReopensAndRestartsChargingFromTheDate)
{
    run(SuspensionJob::Reopen, suspended, [&](QDialog &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("正在操作的是用户李四"));
        EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("dateCaption"))->text(), QStringLiteral("开通之日"));
        EXPECT_TRUE(w.findChild<QRadioButton *>(QStringLiteral("reopenRadio"))->isChecked());
        EXPECT_FALSE(w.findChild<QRadioButton *>(QStringLiteral("suspendRadio"))->isVisible());
        enter(w, "yearBox", QStringLiteral("2009"));
        enter(w, "monthBox", QStringLiteral("6"));
        enter(w, "dayBox", QStringLiteral("10"));
        confirm(w)->click();
    });
    EXPECT_EQ(record(suspended).remarks, QStringLiteral("于2009年6月10日开通"));
    // The rollover date is set to the reopening day, from which the monthly charge counts.
    EXPECT_EQ(record(suspended).rollover, QDateTime(QDate(2009, 6, 10), QTime()));
}

// The operator's keys on the shown window, each to the widget that has the focus:
// 确定, once it had the focus, is no default button that Enter in a box presses.
TEST_F(SuspensionWindowTest, EnterInABoxMovesOnEvenAfterConfirmHadTheFocus)
{
    run(SuspensionJob::Suspend, active, [&](QDialog &w) {
        // type() below sends keys to QApplication::focusWidget(), which is null unless a window of
        // the program is active.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // Looks up the focus again for every character, because a return may have moved it to
        // another box.
        const auto type = [&](const QString &keys) {
            for (const QChar c : keys) {
                QWidget *target = QApplication::focusWidget();
                ASSERT_NE(target, nullptr);
                if (c == QLatin1Char('\r'))
                    QTest::keyClick(target, Qt::Key_Return);
                else
                    QTest::keyClick(target, c.toLatin1());
            }
        };
        // Traced: 2009 and Enter in the year box, 6 and Enter in the month box, 10 and Enter in
        // the day box, which leaves the focus on the confirm button.
        type(QStringLiteral("2009\r6\r10\r"));
        EXPECT_EQ(focused(w), QStringLiteral("confirmButton"));
        EXPECT_FALSE(confirm(w)->isDefault());

        // The month changed: its Enter moves to the day box and writes nothing.
        QTest::mouseClick(box(w, "monthBox"), Qt::LeftButton);
        EXPECT_EQ(focused(w), QStringLiteral("monthBox"));
        // Ctrl+A selects the old 6, so the 7 replaces it instead of making 67 or 76.
        QTest::keyClick(box(w, "monthBox"), Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("7\r"));
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(focused(w), QStringLiteral("dayBox"));
        EXPECT_EQ(record(active).remarks, QStringLiteral("老户，常不在家"));

        // The day box still holds 10, so Enter alone accepts it again and moves on.
        type(QStringLiteral("\r"));
        EXPECT_EQ(focused(w), QStringLiteral("confirmButton"));
        type(QStringLiteral("\r")); // Enter on 确定 presses it
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(record(active).remarks, QStringLiteral("于2009年7月10日报停"));
}

TEST_F(SuspensionWindowTest, RefusalsOpenNoWindowAndChangeNothing)
{
    // Record numbers are written out: 3 is 李四, who is already suspended, and 2 is 张三, who is not.
    const struct {
        SuspensionJob job;
        int record;
        QString message;
    } cases[] = {
        {SuspensionJob::Suspend, 3, QStringLiteral("此户已于2009年2月1日报停")},
        {SuspensionJob::Reopen, 2, QStringLiteral("此户并未报停无需重新开通")},
    };
    const std::vector<SubscriberRecord> before = recordsOnDisk();
    for (const auto &c : cases) {
        office->setCurrentRecord(c.record);
        prompts.expectMessage(c.message);
        // No NextModal is set up, since the command must return after its message.
        suspensionCommand(services, *office, view, c.job);
        prompts.verify();
    }
    EXPECT_EQ(recordsOnDisk(), before);
}

TEST_F(SuspensionWindowTest, EnterMovesOnOnlyFromAnAcceptedBox)
{
    run(SuspensionJob::Suspend, active, [&](QDialog &w) {
        // The steps build on each other: refused values keep the focus, and an accepted 1901 or 12
        // hands it to the next box. They sit on the limits, 1900 against 1901 for the year, 0, 12
        // and 13 for the month, 0 and 32 for the day.
        const struct {
            const char *box;
            const char *text;
            const char *focusAfter;
        } steps[] = {
            {"yearBox", "1900", "yearBox"}, {"yearBox", "abc", "yearBox"}, {"yearBox", "1901", "monthBox"},
            {"monthBox", "13", "monthBox"}, {"monthBox", "0", "monthBox"}, {"monthBox", "12", "dayBox"},
            {"dayBox", "32", "dayBox"},     {"dayBox", "0", "dayBox"},
        };
        for (const auto &s : steps) {
            enter(w, s.box, QString::fromUtf8(s.text));
            EXPECT_EQ(focused(w), QLatin1String(s.focusAfter)) << s.box << " " << s.text;
            // No step accepts a day, so the button stays disabled throughout.
            EXPECT_FALSE(confirm(w)->isEnabled());
        }
    });
    EXPECT_EQ(record(active).remarks, QStringLiteral("老户，常不在家"));
}

TEST_F(SuspensionWindowTest, ADayTheMonthLacksIsRefusedAndConfirmChecksAgain)
{
    run(SuspensionJob::Suspend, active, [&](QDialog &w) {
        enter(w, "yearBox", QStringLiteral("2009"));
        enter(w, "monthBox", QStringLiteral("6"));
        // 31 lies within the 1 to 31 a day may have, but June ends at 30; the refusal comes as a
        // message and the day box keeps the focus.
        prompts.expectMessage(QStringLiteral("2009年6月没有31日，请重新填写日"));
        enter(w, "dayBox", QStringLiteral("31"));
        prompts.verify();
        EXPECT_EQ(focused(w), QStringLiteral("dayBox"));
        EXPECT_FALSE(confirm(w)->isEnabled());

        enter(w, "dayBox", QStringLiteral("30"));
        ASSERT_TRUE(confirm(w)->isEnabled());
        // The month changed after the day was accepted: 确定 finds 30 February.
        box(w, "monthBox")->setText(QStringLiteral("2"));
        // setText passes by the Enter checks and leaves the button enabled, so the date is tested
        // once more on the click. 30 was right for June and is not for February.
        prompts.expectMessage(QStringLiteral("2009年2月没有30日，请重新填写日"));
        confirm(w)->click();
        prompts.verify();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(focused(w), QStringLiteral("dayBox"));
    });
    EXPECT_EQ(record(active).remarks, QStringLiteral("老户，常不在家"));
}

TEST_F(SuspensionWindowTest, AFailedWriteSaysSoAndKeepsTheWindowOpen)
{
    failWritesTo(active);
    // applySuspension works on the current row of the database, so go() has to come first. The
    // same job and date as typed below give the same reason.
    ASSERT_TRUE(db().go(active));
    const Status why = applySuspension(db(), SuspensionJob::Suspend, QDate(2009, 3, 1), {QStringLiteral("管理员"), QDateTime(QDate(2009, 3, 1), QTime(9, 0))});
    ASSERT_FALSE(why.isOk());
    run(SuspensionJob::Suspend, active, [&](QDialog &w) {
        enter(w, "yearBox", QStringLiteral("2009"));
        enter(w, "monthBox", QStringLiteral("3"));
        enter(w, "dayBox", QStringLiteral("1"));
        prompts.expectMessage(suspensionFailedMessage(SuspensionJob::Suspend, why));
        confirm(w)->click();
        prompts.verify();
        EXPECT_TRUE(w.isVisible());
    });
    EXPECT_TRUE(suspensionFailedMessage(SuspensionJob::Suspend, why).startsWith(QStringLiteral("报停没有成功")));
    // Read from disk, where the list counts from 0 and record numbers from 1.
    EXPECT_EQ(recordsOnDisk()[active - 1].remarks, QStringLiteral("老户，常不在家"));
}

TEST_F(SuspensionWindowTest, Renders)
{
    const QString out = qEnvironmentVariable("VENDREL_RENDER_DIR", dir.path());
    for (const auto &[job, name] : {std::pair{SuspensionJob::Suspend, "suspend"}, std::pair{SuspensionJob::Reopen, "reopen"}}) {
        db().go(job == SuspensionJob::Suspend ? active : suspended);
        office->setCurrentRecord(db().recNo());
        // Built directly instead of by the command, so no modal loop starts and the test can fill
        // and grab it.
        SuspensionWindow window(services, *office, job);
        window.show();
        // setText leaves out the Enter chain; the picture needs the texts alone, and nothing is
        // written.
        box(window, "yearBox")->setText(QStringLiteral("2009"));
        box(window, "monthBox")->setText(QStringLiteral("12"));
        box(window, "dayBox")->setText(QStringLiteral("31"));
        const QPixmap picture = window.grab();
        EXPECT_EQ(picture.size(), QSize(350, 214));
        EXPECT_TRUE(picture.save(QDir(out).filePath(QStringLiteral("suspension-%1.png").arg(QLatin1String(name)))));
        window.reject();
    }
}
