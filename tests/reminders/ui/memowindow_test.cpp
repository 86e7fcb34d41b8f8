// The memo window through its real controls: the write and read layouts, the
// reminder check box's prompts, writing, and what is refused. The pictures go to
// the folder named by VENDREL_RENDER_DIR when it is set.

#include "reminders/ui/remindercommands.h"

#include "storage/layouts.h"
#include "storage/subscriber.h"
#include "subscribers/subscriberfixture.h"
#include "support/fakemainview.h"
#include "support/ui/nextmodal.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vendrel::test {
namespace {

// A note as the notebook stores it: the text, three spaces, the date and CR LF. The writing test
// expects a new note to be appended in the same form.
const QString kOldNotes = QStringLiteral("修机顶盒   2009年1月2日\r\n");
const QString kDatePrompt = QStringLiteral("请按20020101格式输入日期");

class MemoWindowTest : public ::testing::Test, public SubscriberFixture {
protected:
    // The two households become records 2 and 3. The notes are added right after 李明, and record 3
    // is the one the window opens for. 王五 keeps an empty notebook, which the failed write relies
    // on to show that no note went to the wrong household.
    void SetUp() override
    {
        addRecord({{sub::Name, QStringLiteral("王五")}});
        addRecord({{sub::Name, QStringLiteral("李明")}, {sub::UserNumber, QStringLiteral("0012")}});
        ASSERT_TRUE(db().appendMemo(sub::Notebook, kOldNotes).isOk());
        office->setCurrentRecord(3);
        view = std::make_unique<FakeMainView>(*office);
    }

    // Opens the memo window in mode and lets work use it before it closes; work
    // closes it through its buttons, or it is closed afterwards.
    void openMemo(MemoMode mode, const std::function<void(QDialog &)> &work)
    {
        // The handler has to be in place before notebookCommand is called, because the window is
        // used and closed while that call is still running. The flag makes a window that never
        // opened a failure; otherwise the checks inside work would be skipped unnoticed.
        bool opened = false;
        NextModal handle([&](QWidget *modal) {
            auto *window = qobject_cast<QDialog *>(modal);
            if (!window)
                return;
            opened = true;
            work(*window);
            // A refused write or a test that presses no button leaves the window open; it is
            // rejected here so that the command can return.
            if (window->isVisible())
                window->reject();
        });
        notebookCommand(services, *office, *view, mode);
        EXPECT_TRUE(opened);
    }

    // Finds a control by object name and class together, so a control of the wrong class is
    // reported just like a missing one.
    template <typename T>
    static T *child(const QWidget &window, const char *name)
    {
        T *found = window.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void render(QWidget &window, const char *name)
    {
        // Without the variable the picture goes to the test's own folder, so grabbing and saving
        // are exercised on every run.
        const QString out = qEnvironmentVariable("VENDREL_RENDER_DIR", dir.path());
        EXPECT_TRUE(window.grab().save(QDir(out).filePath(QLatin1String(name))));
    }

    std::unique_ptr<FakeMainView> view;
};

// One row of the expected layout: geometry within the window, and whether the control shows in
// each mode.
struct Control {
    const char *name;
    QRect place;
    bool inWrite;
    bool inRead;
    const char *text; // nullptr: no text to compare
};

// The old notes, the caption, the help and the date box are shared by both modes. What belongs to
// a new note, the check box and its prompt show only when writing. Each mode has its own closing
// button, at a different height.
const Control kControls[] = {
    {"oldNotesBox", {0, 0, 424, 136}, true, true, nullptr},
    {"oldNotesCaption", {448, 24, 24, 88}, true, true, "旧的回忆"},
    {"newNoteBox", {0, 144, 424, 136}, true, false, nullptr},
    {"newNoteCaption", {448, 168, 24, 96}, true, false, "新的篇章"},
    {"captionLabel", {16, 281, 360, 24}, true, true, "这里是关于李明的笔记"},
    {"helpLabel", {24, 319, 352, 48}, true, true,
     "每户设有一记事本，可以记任何事情，字数没有限制，如果你设置了提醒日期，系统打开时会准时提醒你，不会错过任何约定。"},
    {"reminderCheckBox", {16, 376, 24, 32}, true, false, nullptr},
    {"dateBox", {48, 376, 136, 24}, true, true, nullptr},
    {"promptLabel", {184, 375, 200, 34}, true, false, "要否提醒?"},
    {"doneWritingButton", {400, 336, 72, 40}, true, false, "写好了"},
    {"doneReadingButton", {400, 376, 72, 40}, false, true, "看好了"},
};

// Every control must exist in both modes, including those the mode hides, and hidden ones must
// keep their geometry too. The window has to be showing already, since isVisible is false for the
// children of a hidden window.
void expectLayout(const QDialog &window, MemoMode mode)
{
    EXPECT_EQ(window.size(), QSize(491, 428));
    for (const Control &c : kControls) {
        auto *w = window.findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.place) << c.name;
        EXPECT_EQ(w->isVisible(), mode == MemoMode::Write ? c.inWrite : c.inRead) << c.name;
        // Text can be compared for labels and push buttons only. For another class both casts
        // below give null, so such a row must have nullptr as its text.
        if (!c.text)
            continue;
        // The upright captions stand one character a line.
        const QString text = qobject_cast<QLabel *>(w) ? qobject_cast<QLabel *>(w)->text().remove(QLatin1Char('\n'))
                                                       : qobject_cast<QPushButton *>(w)->text();
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
    }
}

TEST_F(MemoWindowTest, WritingAppendsTheNoteAndWritesTheReminderDate)
{
    // The whole record is compared afterwards, not just the two fields written, so a write that
    // touched any other field would show.
    const SubscriberRecord before = record(3);
    openMemo(MemoMode::Write, [&](QDialog &window) {
        expectLayout(window, MemoMode::Write);
        auto *oldNotes = child<QPlainTextEdit>(window, "oldNotesBox");
        // The text box hands its lines back with a bare LF, although the notebook stores CR LF.
        EXPECT_EQ(oldNotes->toPlainText(), QStringLiteral("修机顶盒   2009年1月2日\n"));
        EXPECT_TRUE(oldNotes->isReadOnly());
        EXPECT_EQ(window.focusWidget(), child<QWidget>(window, "newNoteBox"));
        child<QPlainTextEdit>(window, "newNoteBox")->setPlainText(QStringLiteral("换了分支器\n下周回访"));
        child<QLineEdit>(window, "dateBox")->setText(QStringLiteral("20090110"));
        render(window, "memo-write.png");
        child<QPushButton>(window, "doneWritingButton")->click();
        EXPECT_FALSE(window.isVisible());
    });
    SubscriberRecord expected = before;
    // The LF typed between the two lines is stored as CR LF. The date is added once, after the
    // last line, and is the office's today, not the reminder date.
    expected.notebook = kOldNotes + QStringLiteral("换了分支器\r\n下周回访   2009年1月5日\r\n");
    expected.reminderDate = QDateTime(QDate(2009, 1, 10), QTime(0, 0));
    EXPECT_EQ(record(3), expected);
}

TEST_F(MemoWindowTest, ReadingShowsTheNotebookAndTheReminderDateAndWritesNothing)
{
    // The first case is a reminder field holding the empty date, which must show as an empty box
    // and not as some default date.
    const struct {
        QDateTime reminder;
        QString shown;
    } cases[] = {
        {emptyDate(), QString()},
        {QDateTime(QDate(2009, 1, 12), QTime(0, 0)), QStringLiteral("2009年1月12日")},
    };
    for (const auto &c : cases) {
        RecordDb &db = office->subscribers();
        ASSERT_TRUE(db.go(3));
        ASSERT_TRUE(db.modify({{sub::ReminderDate, c.reminder}}).isOk());
        // Taken after the test's own change of the reminder date, so that only a write by the
        // window could move the counter.
        const qint64 changes = db.changeCounter();
        openMemo(MemoMode::Read, [&](QDialog &window) {
            expectLayout(window, MemoMode::Read);
            EXPECT_EQ(child<QPlainTextEdit>(window, "oldNotesBox")->toPlainText(),
                      QStringLiteral("修机顶盒   2009年1月2日\n"));
            auto *date = child<QLineEdit>(window, "dateBox");
            EXPECT_EQ(date->text(), c.shown);
            EXPECT_TRUE(date->isReadOnly());
            if (!c.shown.isEmpty())
                render(window, "memo-read.png");
            child<QPushButton>(window, "doneReadingButton")->click();
            EXPECT_FALSE(window.isVisible());
        });
        EXPECT_EQ(db.changeCounter(), changes);
    }
    // Writing starts with an empty date box: only a date typed there is written.
    openMemo(MemoMode::Write, [&](QDialog &window) {
        // Record 3 still holds 12 January from the last case, so the box is empty because writing
        // does not load the date, not because there is none.
        EXPECT_TRUE(child<QLineEdit>(window, "dateBox")->text().isEmpty());
        EXPECT_FALSE(child<QLineEdit>(window, "dateBox")->isReadOnly());
    });
}

TEST_F(MemoWindowTest, BothBoxesEmptyCloseWithoutWriting)
{
    // The counter also catches a write that would leave the same values, such as an empty note or
    // an empty date stored over the old one.
    const qint64 changes = office->subscribers().changeCounter();
    openMemo(MemoMode::Write, [&](QDialog &window) {
        child<QPushButton>(window, "doneWritingButton")->click();
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_EQ(office->subscribers().changeCounter(), changes);
}

TEST_F(MemoWindowTest, CheckBoxPromptsForTheDateEachTimeItIsChecked)
{
    // The first opening ends with the box checked and the prompt changed. The second shows that
    // neither carries over to a new window.
    for (int opening = 0; opening < 2; ++opening) {
        openMemo(MemoMode::Write, [&](QDialog &window) {
            auto *box = child<QCheckBox>(window, "reminderCheckBox");
            auto *prompt = child<QLabel>(window, "promptLabel");
            EXPECT_FALSE(box->isChecked());
            EXPECT_EQ(prompt->text(), QStringLiteral("要否提醒?"));
            // The clicks check, uncheck and check again. Unchecking brings a wording of its own,
            // not the one the window opened with, so the three prompts differ from the starting
            // text.
            const QStringList expected{kDatePrompt, QStringLiteral("是否要提醒?"), kDatePrompt};
            for (const QString &text : expected) {
                box->click();
                EXPECT_EQ(prompt->text(), text);
            }
            EXPECT_EQ(window.focusWidget(), child<QWidget>(window, "dateBox"));
        });
    }
}

TEST_F(MemoWindowTest, DateThatIsNoDateIsRefusedBeforeAnythingIsWritten)
{
    const qint64 changes = office->subscribers().changeCounter();
    openMemo(MemoMode::Write, [&](QDialog &window) {
        child<QPlainTextEdit>(window, "newNoteBox")->setPlainText(QStringLiteral("回访"));
        // Seven digits could be read as 13 January or 3 November, so the text is refused and not
        // guessed at.
        child<QLineEdit>(window, "dateBox")->setText(QStringLiteral("2009113"));
        prompts.expectMessage(QStringLiteral("提醒日期无法识别，请按20020101格式输入日期"), PromptIcon::Warning);
        child<QPushButton>(window, "doneWritingButton")->click();
        prompts.verify();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.focusWidget(), child<QWidget>(window, "dateBox"));
        // The note was valid, yet it is not written either: the date is checked first. Otherwise
        // the second press of the button would append the same note twice.
        EXPECT_EQ(office->subscribers().changeCounter(), changes);
        render(window, "memo-refused.png");

        // The window remains usable after the refusal: correcting the date alone is enough, and
        // the next press writes and closes.
        child<QLineEdit>(window, "dateBox")->setText(QStringLiteral("20091103"));
        child<QPushButton>(window, "doneWritingButton")->click();
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_EQ(record(3).reminderDate, QDateTime(QDate(2009, 11, 3), QTime(0, 0)));
}

TEST_F(MemoWindowTest, FailedWriteIsToldAndTheNoteStays)
{
    openMemo(MemoMode::Write, [&](QDialog &window) {
        child<QPlainTextEdit>(window, "newNoteBox")->setPlainText(QStringLiteral("回访"));
        // The household goes while the window is open.
        RecordDb &db = office->subscribers();
        // The removal happens inside the handler, after the window has opened for record 3, so the
        // write finds its household gone. The message puts the reason after the statement that the
        // note was not written.
        ASSERT_TRUE(db.go(3));
        ASSERT_TRUE(db.removeCurrent().isOk());
        prompts.expectMessage(QStringLiteral("笔记没有写入：主窗口中没有选定用户，请先在主窗口中选定一户"),
                              PromptIcon::Error);
        child<QPushButton>(window, "doneWritingButton")->click();
        prompts.verify();
        EXPECT_TRUE(window.isVisible());
        // The typed text has to survive the failure, since the window is the only place that still
        // holds it.
        EXPECT_EQ(child<QPlainTextEdit>(window, "newNoteBox")->toPlainText(), QStringLiteral("回访"));
    });
    // 王五 is the one household left, and the note must not land there in place of the removed one.
    EXPECT_TRUE(record(2).notebook.isEmpty());
}

TEST_F(MemoWindowTest, NoWindowWithoutASubscriber)
{
    // Record 1 is the system record and counts as no subscriber selected.
    office->setCurrentRecord(1);
    prompts.expectMessage(QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定一户"));
    // The handler expects to be given no window. Should one open after all, it is closed so that
    // the test fails instead of waiting for a user.
    NextModal unexpected([](QWidget *modal) {
        EXPECT_EQ(modal, nullptr);
        if (modal)
            modal->close();
    });
    notebookCommand(services, *office, *view, MemoMode::Read);
}

} // namespace
} // namespace vendrel::test
