/*
 * Shows messages, yes/no questions and text inputs as blocking dialogs and returns the operator's
 * answer. The public methods choose icon, title and echo mode and pass them on to the two ask()
 * overloads, or in message() build the box directly. Each prompt asks the parent source anew for
 * its owner window, and lifts override cursors just before exec() so that they return when the
 * prompt is over.
 */
#include "platform/ui/qtprompts.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace vendrel {

namespace {

// A value outside the enumerators ends up like None, without an icon.
QMessageBox::Icon toQt(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// An empty title gives the program's own name, as on a message box without a title.
QString windowTitle(const QString &title)
{
    // An unset display name falls back to the application name in Qt.
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// Texts are shown as typed: a subscriber's name holding '<' is not markup.
void prepare(QMessageBox &box, const QString &objectName, const QString &text, PromptIcon icon,
             const QString &title)
{
    box.setObjectName(objectName);
    box.setWindowTitle(windowTitle(title));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(toQt(icon));
}

// A prompt in the middle of long work (under a BusyCursor, say) shows the normal
// cursor while it waits for the operator; the wait cursor comes back after.
class NormalCursor {
public:
    // Override cursors form a stack, so one restore is not enough when several pieces of work are
    // nested. The cursor is copied before the restore, which removes the entry the pointer refers
    // to.
    NormalCursor()
    {
        while (const QCursor *cursor = QGuiApplication::overrideCursor()) {
            m_lifted.push_back(*cursor);
            QGuiApplication::restoreOverrideCursor();
        }
    }
    ~NormalCursor()
    {
        // Cursors were saved from the top down, so they go back in reverse. For a stack of A with
        // B on top, m_lifted is B, A; A is pushed first and B ends on top again.
        for (auto it = m_lifted.rbegin(); it != m_lifted.rend(); ++it)
            QGuiApplication::setOverrideCursor(*it);
    }
    // A copy would put the same cursors back twice, from two destructors.
    NormalCursor(const NormalCursor &) = delete;
    NormalCursor &operator=(const NormalCursor &) = delete;

private:
    std::vector<QCursor> m_lifted;
};

} // namespace

QtPrompts::QtPrompts(ParentSource parent)
    : m_parent(parent ? std::move(parent) : ParentSource([] { return QApplication::activeWindow(); }))
{
}

QWidget *QtPrompts::parent() const
{
    // Evaluated for each prompt, because the active window can change between prompts. A null
    // result gives a dialog without a parent.
    return m_parent();
}

void QtPrompts::message(const QString &text, PromptIcon icon, const QString &title)
{
    QMessageBox box(parent());
    prepare(box, QStringLiteral("promptMessage"), text, icon, title);
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("promptOk"));
    box.setDefaultButton(ok);
    // Esc and the window's close button count as pressing the single button.
    box.setEscapeButton(ok);
    // Must live across exec(); the destructor puts the cursors back when the method returns.
    const NormalCursor normal;
    box.exec();
}

bool QtPrompts::question(const QString &text, const QString &title)
{
    return ask(text, title, PromptIcon::Question);
}

bool QtPrompts::plainQuestion(const QString &text)
{
    return ask(text, {}, PromptIcon::None);
}

bool QtPrompts::ask(const QString &text, const QString &title, PromptIcon icon)
{
    QMessageBox box(parent());
    prepare(box, QStringLiteral("promptQuestion"), text, icon, title);
    QPushButton *yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    yes->setObjectName(QStringLiteral("promptYes"));
    no->setObjectName(QStringLiteral("promptNo"));
    // Enter answers yes, while Esc or closing the window answers no.
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    const NormalCursor normal;
    box.exec();
    // With buttons added by hand, the return value of exec() does not identify the answer, so the
    // clicked button is compared.
    return box.clickedButton() == yes;
}

InputAnswer QtPrompts::input(const QString &prompt, const QString &title, const QString &initialText)
{
    return ask(prompt, title, initialText, QLineEdit::Normal);
}

InputAnswer QtPrompts::passwordInput(const QString &prompt, const QString &title)
{
    // A password prompt starts empty, with no initial text to reveal.
    return ask(prompt, title, {}, QLineEdit::Password);
}

InputAnswer QtPrompts::ask(const QString &prompt, const QString &title, const QString &initialText,
                           QLineEdit::EchoMode echo)
{
    QInputDialog dialog(parent());
    dialog.setObjectName(QStringLiteral("promptInput"));
    dialog.setWindowTitle(windowTitle(title));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initialText);
    dialog.setTextEchoMode(echo);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    // A prompt may be a whole paragraph: wrap it instead of stretching the box.
    if (auto *label = dialog.findChild<QLabel *>()) {
        // Like the message boxes, the prompt is shown literally, without reading '<' as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // A wrapping label may shrink to a narrow column; about 64 average characters keep its
        // lines readable at the current font.
        label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 64);
    }
    InputAnswer answer;
    const NormalCursor normal;
    answer.confirmed = dialog.exec() == QDialog::Accepted;
    // After a cancel the typed text is dropped and confirmed is false, so callers can tell a
    // cancel from a confirmed empty text.
    if (answer.confirmed)
        answer.text = dialog.textValue();
    return answer;
}

} // namespace vendrel
