/*
 * Drives the real modal prompts without an operator. A test arms onNextDialog() and then calls a
 * prompt, which blocks in its own event loop; the armed timer fires inside that loop, checks the
 * open dialog and closes it by a button or a reject, and the prompt returns its answer for the
 * last checks. The arming has to come first, because the test's next line does not run until the
 * dialog is closed. Most tests share a fixture whose shown window is the parent the dialogs are
 * expected to have.
 */
#include "platform/ui/qtprompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// Runs act on the next modal dialog once it is shown (the prompt's exec() blocks).
void onNextDialog(std::function<void(QWidget *)> act)
{
    // The timer outlives this function, so it is on the heap and deletes itself once it has met a
    // dialog. One call serves one dialog: a test that loops over cases arms it again for each
    // prompt.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            // Stopped before act runs, so that an event loop entered by act cannot make the timer
            // fire again on the same dialog. deleteLater() is used because this code runs inside
            // the timer's own signal.
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start();
}

QPushButton *buttonCaptioned(QWidget *dialog, const QString &caption)
{
    // The caption has to match exactly, so a mnemonic such as an added &Y would make the button
    // count as missing; the result is then nullptr.
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

// With VENDREL_SHOTS set to a folder, renders the dialog there for a look at what
// the operator sees.
void render(QWidget *dialog, const QString &name)
{
    const QString dir = qEnvironmentVariable("VENDREL_SHOTS");
    // A second picture of the same name replaces the first, as happens when a test renders in each
    // round of its loop.
    if (!dir.isEmpty() && QDir().mkpath(dir))
        dialog->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

class QtPromptsTest : public ::testing::Test {
protected:
    QtPromptsTest()
    {
        window.setWindowTitle(QStringLiteral("主窗口"));
        window.resize(400, 300);
        window.show();
    }
    // Declared before prompts, whose parent function hands out this window's address; members are
    // destroyed in reverse order, so the window outlives the prompts.
    QWidget window;
    QtPrompts prompts{[this] { return &window; }};
};

} // namespace

TEST_F(QtPromptsTest, MessageShowsTextIconAndTitleAsGiven)
{
    const struct {
        PromptIcon icon;
        QMessageBox::Icon shown;
        const char *title;
    } cases[] = {
        {PromptIcon::None, QMessageBox::NoIcon, ""},
        {PromptIcon::Information, QMessageBox::Information, "提示"},
        {PromptIcon::Warning, QMessageBox::Warning, "警告"},
        {PromptIcon::Error, QMessageBox::Critical, "错误"},
    };
    for (const auto &c : cases) {
        // Shows that a dialog really came up and was inspected: without it a message() that
        // returned at once would pass, since it gives no answer to check.
        bool seen = false;
        onNextDialog([&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->objectName(), QStringLiteral("promptMessage"));
            EXPECT_EQ(box->parentWidget(), &window);
            // The name holds markup on purpose. QMessageBox detects rich text by default and would
            // show the name in bold without its tags; as plain text the operator reads exactly
            // what was passed.
            EXPECT_EQ(box->text(), QStringLiteral("用户<b>李明</b>已经存在"));
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), c.shown);
            const QString title = QString::fromUtf8(c.title);
            // A message without a title is expected to carry the application's display name,
            // compared with whatever that name is in this test program.
            EXPECT_EQ(box->windowTitle(), title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
            ASSERT_EQ(box->buttons().size(), 1);
            EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("确定"));
            if (c.icon == PromptIcon::Warning)
                render(box, QStringLiteral("message"));
            // The click ends the prompt's event loop; until then message() below does not return.
            box->buttons().front()->click();
        });
        prompts.message(QStringLiteral("用户<b>李明</b>已经存在"), c.icon, QString::fromUtf8(c.title));
        EXPECT_TRUE(seen);
    }
}

TEST_F(QtPromptsTest, QuestionIsTrueOnlyForYes)
{
    // The captions double as the buttons to click. The third case has none and closes the box
    // without choosing, which has to count as a no.
    const struct {
        const char *click; // nullptr: the operator presses Escape
        bool answer;
    } cases[] = {{"是", true}, {"否", false}, {nullptr, false}};
    for (const auto &c : cases) {
        onNextDialog([&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), QStringLiteral("promptQuestion"));
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("确认"));
            EXPECT_EQ(box->text(), QStringLiteral("是否要打印?"));
            ASSERT_NE(buttonCaptioned(box, QStringLiteral("是")), nullptr);
            ASSERT_NE(buttonCaptioned(box, QStringLiteral("否")), nullptr);
            // 是 is the default button, so Enter answers yes while Escape answers no.
            EXPECT_EQ(box->defaultButton(), buttonCaptioned(box, QStringLiteral("是")));
            if (!c.click) {
                render(box, QStringLiteral("question"));
                // Stands in for the Escape key: the box closes with no button clicked.
                box->reject();
            } else {
                buttonCaptioned(box, QString::fromUtf8(c.click))->click();
            }
        });
        EXPECT_EQ(prompts.question(QStringLiteral("是否要打印?"), QStringLiteral("确认")), c.answer)
            << (c.click ? c.click : "Escape");
    }
}

TEST_F(QtPromptsTest, APlainQuestionHasNoIconAndTheDefaultTitle)
{
    // Both answers are tried, so a prompt that returned a fixed value would fail one of the
    // rounds.
    for (const bool yes : {true, false}) {
        onNextDialog([&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            EXPECT_EQ(box->windowTitle(), QGuiApplication::applicationDisplayName());
            ASSERT_NE(buttonCaptioned(box, QStringLiteral("否")), nullptr);
            render(box, QStringLiteral("plainquestion"));
            buttonCaptioned(box, yes ? QStringLiteral("是") : QStringLiteral("否"))->click();
        });
        EXPECT_EQ(prompts.plainQuestion(QStringLiteral("当前资料将被覆盖,继续吗?")), yes);
    }
}

TEST_F(QtPromptsTest, InputReturnsTheTextOnlyWhenConfirmed)
{
    const QString prompt = QStringLiteral("比如要查寻收视费交至2009年任一月份的用户,请填2009");
    // In both rounds the field starts with 20 and is changed to 2009. 确定 returns the 2009; after
    // 取消 the answer is unconfirmed and the typed 2009 must not come back with it.
    const struct {
        const char *click;
        bool confirmed;
        const char *text;
    } cases[] = {{"确定", true, "2009"}, {"取消", false, ""}};
    for (const auto &c : cases) {
        onNextDialog([&](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->objectName(), QStringLiteral("promptInput"));
            EXPECT_EQ(input->parentWidget(), &window);
            EXPECT_EQ(input->windowTitle(), QStringLiteral("请输入收视费截止年份"));
            EXPECT_EQ(input->labelText(), prompt);
            EXPECT_EQ(input->textValue(), QStringLiteral("20"));
            auto *label = input->findChild<QLabel *>();
            ASSERT_NE(label, nullptr);
            // Without word wrap the label would be as wide as its longest line and would stretch
            // the dialog, which the long prompt test below measures.
            EXPECT_TRUE(label->wordWrap());
            input->findChild<QLineEdit *>()->setText(QStringLiteral("2009"));
            if (c.confirmed)
                render(input, QStringLiteral("input"));
            QPushButton *button = buttonCaptioned(input, QString::fromUtf8(c.click));
            ASSERT_NE(button, nullptr);
            button->click();
        });
        const InputAnswer answer = prompts.input(prompt, QStringLiteral("请输入收视费截止年份"), QStringLiteral("20"));
        EXPECT_EQ(answer.confirmed, c.confirmed);
        EXPECT_EQ(answer.text, QString::fromUtf8(c.text));
    }
}

TEST(QtPrompts, LongPromptsWrapInsteadOfWideningTheBox)
{
    // Made without a parent function, unlike the fixture's prompts, so this also covers a prompt
    // that has no window to belong to.
    QtPrompts prompts;
    QString paragraph;
    for (int i = 0; i < 8; ++i)
        paragraph += QStringLiteral("本程序将把用户资料备份到软盘上，请插入一张空白软盘。");
    // Stays 0 if the dialog was never inspected. The check that it is above 0 is therefore needed,
    // as 0 would also pass the upper limit. The paragraph is 8 times 26 characters, 208 in all,
    // which on one line would be far wider than 800 pixels.
    int width = 0;
    onNextDialog([&](QWidget *dialog) {
        width = dialog->width();
        render(dialog, QStringLiteral("input-long"));
        qobject_cast<QDialog *>(dialog)->reject();
    });
    EXPECT_FALSE(prompts.input(paragraph, QStringLiteral("软盘备份")).confirmed);
    EXPECT_GT(width, 0);
    EXPECT_LT(width, 800);
}

// Asked in the middle of long work, the operator answers with the normal cursor;
// the wait cursor is back for the rest of the work.
TEST_F(QtPromptsTest, APromptUnderTheWaitCursorShowsTheNormalOne)
{
    // Qt keeps override cursors on a stack; this one plays the part of the long work that asks the
    // question.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    bool normal = false;
    onNextDialog([&](QWidget *dialog) {
        // Read while the question is open: nullptr means that no override is in force and the
        // operator sees the normal cursor.
        normal = QGuiApplication::overrideCursor() == nullptr;
        buttonCaptioned(dialog, QStringLiteral("是"))->click();
    });
    EXPECT_TRUE(prompts.question(QStringLiteral("软盘已满，是否删除软盘上的旧资料?"), QStringLiteral("确认")));
    EXPECT_TRUE(normal);
    // Checked for nullptr before the shape is read, because a prompt that failed to put the cursor
    // back would leave nothing to dereference.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Takes back the cursor set at the top, since it belongs to the whole application and would
    // stay on for the tests that follow.
    QGuiApplication::restoreOverrideCursor();
}
