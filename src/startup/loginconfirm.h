#pragma once
// The 确定 button of the login window: log in, or carry out the settings job chosen
// from its 设置 menu. The rule reads and writes the settings record and says
// what the window is to do next; the window shows the notices in order.
// A login also makes the day's backup when the start could not.

#include "platform/prompts.h"
#include "session/runsettings.h"
#include "session/services.h"
#include "startup/programstart.h"

#include <QList>
#include <QString>

namespace vendrel {

// What 确定 does: log in, or the job of a 设置 menu item.
enum class LoginJob {
    Login,
    SetUnitName,
    SetMonthlyFee,
    SetArrearsThreshold,
    SetAdminPassword,
    SetOperator1Password,
    SetOperator2Password,
};

// What the operator has typed, and the layout it was typed in.
struct LoginForm {
    QString box1;            // old password
    QString box2;            // login password, a setting's value, or the new password
    QString box3;            // the new password again
    bool box2Plain = false;  // box 2 shows what is typed (a setting, not a password)
    bool box3Visible = false;
};

enum class AfterConfirm {
    Stay,           // the window stays for another try
    EndProgram,     // a setting was changed (or the login refused for good)
    OpenMainWindow, // logged in: run holds the settings, the settings database is closed
    OfferRestore,   // the subscriber database cannot be read: refusal says why; a restore
                    // from a backup may mend it, and then the login is tried again
};

struct ConfirmOutcome {
    QList<Notice> notices;
    AfterConfirm next = AfterConfirm::Stay;
    RunSettings run; // set when next is OpenMainWindow
    QString refusal{}; // set when next is OfferRestore
};

// Runs job on the settings database open in start.
ConfirmOutcome confirmLogin(const Services &services, StartSettings &start, LoginJob job, const LoginForm &form);

} // namespace vendrel
