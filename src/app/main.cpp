// Vendrel: the fee office program of a cable-television operator.
// The login window is the first window; creating it runs the start (daily backup,
// settings or first run). After a login the main window has the run until it ends it.
#include "backup/ui/restorecommands.h"
#include "mainwindow/ui/mainwindow.h"
#include "platform/clock.h"
#include "platform/filesizelimit.h"
#include "platform/filesystem.h"
#include "platform/locations.h"
#include "platform/ui/applicationsetup.h"
#include "platform/ui/qtprompts.h"
#include "printing/ui/qtprinter.h"
#include "session/services.h"
#include "startup/ui/loginwindow.h"

#include <QApplication>
#include <QStyleFactory>
#include <memory>

int main(int argc, char **argv)
{
    using namespace vendrel;
    // A write past the file-size limit fails and is reported, instead of ending the run.
    failWritesPastFileSizeLimit();
    QApplication app(argc, argv);
    // Without the translation file Qt's own dialogs stay in English; the program works
    // all the same and writes no diagnostics, so there is nobody to tell.
    (void)setUpApplication(app);
#ifdef Q_OS_WIN
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("windowsvista")));
#else
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#endif
    // The login window closes before the main window shows: the run ends only when
    // one of them says so.
    QApplication::setQuitOnLastWindowClosed(false);

    SystemClock clock;
    QtPrompts prompts;
    LocalFileSystem files;
    const Locations locations = Locations::forExecutable(QCoreApplication::applicationDirPath());
    QtPrinter printer(locations, clock, nullptr);
    const Services services{clock, prompts, files, printer, locations};

    const auto endProgram = [] { QCoreApplication::exit(0); };
    std::unique_ptr<MainWindow> mainWindow;
    LoginWindow *loginWindow = nullptr;
    const auto openMainWindow = [&](RunSettings settings) {
        mainWindow = std::make_unique<MainWindow>(services, std::move(settings), loginWindow, endProgram);
        if (!mainWindow->hasEnded())
            mainWindow->show();
    };

    const auto offerRestore = [&services](QWidget *parent, const QString &refusal, const QDateTime &settingsCreated) {
        return offerRestoreAtStart(services, parent, refusal, settingsCreated);
    };
    LoginWindow login(services, openMainWindow, offerRestore, endProgram);
    loginWindow = &login;
    if (!login.isReady())
        return 0;
    login.show();
    app.exec();
    return 0;
}
