#pragma once
// The program's first window: password login, and the settings menu that sets the
// unit name, the monthly fee, the arrears threshold and the three passwords.
// Creating it runs the start (daily backup, settings or first run).

#include "session/runsettings.h"
#include "session/services.h"
#include "startup/loginconfirm.h"
#include "startup/programstart.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace vendrel {

class LoginWindow final : public QDialog {
public:
    // The hover hint, shown in 宋体 at size 16.
    static const QString kHint;

    // Offered when the subscriber database cannot be read at the login: refusal says
    // why, settingsCreated is what a backup must not be older than. True when a
    // backup has been put in place, so the login can go on.
    using RestoreOffer =
        std::function<bool(QWidget *parent, const QString &refusal, const QDateTime &settingsCreated)>;

    // openMainWindow opens the main window after a login, with the run's settings;
    // from then on the main window ends the run (its setup closes this window).
    // endProgram ends the run while this window has it: a setting changed, the start
    // ended, the window closed, a damaged database not restored.
    LoginWindow(const Services &services, std::function<void(RunSettings)> openMainWindow,
                RestoreOffer offerRestore, std::function<void()> endProgram, QWidget *parent = nullptr);

    // False when the start already ended the program (first run, unreadable settings).
    bool isReady() const { return !m_ended; }
    // The job 确定 does: the login or the settings item chosen.
    LoginJob job() const { return m_job; }

    // Closing the window before anybody has logged in ends the program.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls(QWidget *canvas);
    void buildMenu(QMenuBar *menuBar);
    void emptyBoxes();
    void chooseSettingJob(LoginJob job, const QString &prompt);
    void choosePasswordJob(LoginJob job);
    void confirm();
    void endProgram();

    const Services &m_services;
    StartSettings m_start;
    LoginJob m_job = LoginJob::Login;
    std::function<void(RunSettings)> m_openMainWindow;
    RestoreOffer m_offerRestore;
    std::function<void()> m_endProgram;
    bool m_ended = false;
    bool m_handedOver = false; // the main window has the run

    QLabel *m_prompt = nullptr;
    QLabel *m_passwordCaption = nullptr;
    QLineEdit *m_oldPassword = nullptr; // box 1
    QLineEdit *m_value = nullptr;       // box 2
    QLineEdit *m_repeat = nullptr;      // box 3
    QPushButton *m_ok = nullptr;
};

} // namespace vendrel
