#pragma once
// The 确定 button of the login window: log in, or carry out the settings job the
// window mode code names. The rule reads and writes the settings record and says
// what the window is to do next; the window shows the notices in order.

#include "platform/prompts.h"
#include "session/session.h"

#include <QList>
#include <QString>

namespace vendrel {

// What the operator has typed, and the layout it was typed in.
struct LoginForm {
    QString box1;            // old password
    QString box2;            // login password, a setting's value, or the new password
    QString box3;            // the new password again
    bool box2Plain = false;  // box 2 shows what is typed (a setting, not a password)
    bool box3Visible = false;
};

struct Notice {
    QString text;
    PromptIcon icon = PromptIcon::None;
    QString title;
};

enum class AfterConfirm {
    Stay,           // the window stays for another try
    EndProgram,     // a setting was changed (or the login refused for good)
    OpenMainWindow, // logged in: session.role is set, the settings database closed
};

struct ConfirmOutcome {
    QList<Notice> notices;
    AfterConfirm next = AfterConfirm::Stay;
};

// Runs the job of session.windowMode on the settings database open in the session.
ConfirmOutcome confirmLogin(Session &session, const LoginForm &form);

} // namespace vendrel
