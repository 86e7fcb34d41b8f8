#include "mainwindow/ui/mainwindow.h"

#include "backup/ui/restorecommands.h"
#include "billing/journal.h"
#include "mainwindow/endofrun.h"
#include "mainwindow/mainframe.h"
#include "mainwindow/ui/aboutdialog.h"
#include "mainwindow/ui/browsingdisplay.h"
#include "mainwindow/ui/commandmap.h"
#include "platform/ui/busycursor.h"
#include "printing/ui/ledgertablewindow.h"
#include "printing/ui/printcommands.h"
#include "printing/ui/qtprinter.h"
#include "reminders/startupreminders.h"
#include "reminders/ui/remindercommands.h"
#include "reports/ui/listcommands.h"
#include "session/office.h"
#include "session/services.h"
#include "startup/dailybackup.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/subscriberdb.h"

#include <QCloseEvent>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>

namespace vendrel {

MainWindow::MainWindow(const Services &services, RunSettings settings, QWidget *loginWindow,
                       std::function<void()> endProgram)
    : m_services(services), m_endProgram(std::move(endProgram))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowModality(Qt::ApplicationModal);
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));

    // The client area holds the toolbar across its top and the browsing controls at
    // fixed positions below it.
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(area);
    // The toolbar lies in no layout, so eventFilter gives it the area's full width at each resize.
    area->installEventFilter(this);
    m_toolBar = new QToolBar(area);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(20, 20));
    m_commands = new CommandMap(menuBar(), m_toolBar, this);

    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            toggleFromTray();
    });

    // Comes last because a failed start calls finish from within setUp, and finish uses the tray
    // icon and the command map.
    setUp(loginWindow, std::move(settings));
}

MainWindow::~MainWindow()
{
    // The display's controls refer to the office and the receipt grid: they go first.
    delete takeCentralWidget();
}

void MainWindow::setUp(QWidget *loginWindow, RunSettings settings)
{
    const Services &services = m_services;
    archiveDailyBackups(services.files, services.locations, services.clock.today());

    const MainGeometry geometry = mainGeometry(screenSize());
    setGeometry(geometry.window);

    if (loginWindow)
        loginWindow->close();

    const auto openSubscribers = [&services] {
        const BusyCursor busy; // the first open reads every page of both files
        return openSubscriberDatabase(services.files, services.file(files::kSubscribers), services.clock.now());
    };
    Result<std::unique_ptr<RecordDb>> opened = openSubscribers();
    // Damaged files (not ones another copy of the program holds) may be replaced
    // by a backup the administrator chooses; then the database is opened again.
    while (!opened && opened.code() != StatusCode::Locked
           && offerRestoreAtStart(services, this, opened.message()))
        opened = openSubscribers();
    if (!opened) {
        if (opened.code() == StatusCode::Locked)
            services.prompts.message(opened.message());
        finish();
        m_endProgram();
        return;
    }
    m_office = std::make_unique<Office>(std::move(*opened), std::move(settings));
    if (Status s = noteSettings(m_office->subscribers(), m_office->settings(), services.clock.now()); !s)
        services.prompts.message(journalNotWrittenMessage(s), PromptIcon::Warning);
    // The database is ours alone: no other run prints now, and what a print cut
    // short by the end of an earlier run left can go.
    QtPrinter::removeUnfinishedFiles(services.locations);
    loadPrintLayout(services, m_receiptGrid);

    m_browsing = new BrowsingDisplay(services, *m_office, m_receiptGrid, centralWidget());
    m_browsing->placeDetailBox(refreshedDetailWidth(screenSize()));
    connect(m_browsing, &BrowsingDisplay::treeMenuRequested, this,
            [this](const QPoint &at) { m_commands->treeMenu()->popup(at); });
    connect(&m_browsing->stage(), &DisplayStage::ledgerButtonClicked, this, [this] { m_noticePaging.end(); });
    connectCommands(*m_commands, *this, services, *m_office);

    RecordDb &subscribers = m_office->subscribers();
    const bool hasSubscribers = subscribers.recordCount() > 1;
    if (!hasSubscribers)
        m_browsing->build();
    subscribers.first();
    setWindowTitle(mainTitle(m_office->settings().unitName, subscribers.date(sub::Rollover)));
    m_tray->setToolTip(windowTitle());
    // With subscribers and a reminder threshold set, the start-up reminders take the
    // place of this display once the window is on screen.
    m_startUpReminders = startupRemindersRun(subscribers.recordCount(), m_office->settings().arrearsThreshold);
    if (hasSubscribers && !m_startUpReminders)
        m_browsing->build();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

QSize MainWindow::screenSize() const
{
    return screen()->size();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_startUpReminders)
        return;
    // Cleared before the call is queued, because the window can be shown again later and the
    // reminders are to run once.
    m_startUpReminders = false;
    // Queued: the table window opens over a main window that is already drawn.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The run may end between the queueing and this call, and finish has then destroyed
            // the office that is dereferenced here.
            if (!m_ended)
                startUpReminders(m_services, *m_office, *this, m_browsing->stage().continueButton());
        },
        Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // closeProgram and endRunNow finish the run before they call close(), so they arrive with
    // m_ended set and skip the farewell and a second finish. Closing the window by its frame
    // arrives with it unset and does both here.
    if (!m_ended) {
        m_services.prompts.message(QStringLiteral("为了数据的安全请做好软盘备份.再见"));
        finish();
        m_endProgram();
    }
    event->accept();
}

void MainWindow::closeProgram()
{
    m_services.prompts.message(QStringLiteral("为了数据的安全请做好软盘或优盘备份.再见"));
    finish();
    m_endProgram();
    close();
}

void MainWindow::endRunNow()
{
    // The same end as closeProgram, without the farewell message.
    finish();
    m_endProgram();
    close();
}

void MainWindow::finish()
{
    // Set first, so that whatever the steps below set off already sees the run as ended.
    m_ended = true;
    m_tray->hide();
    // The connected handlers were given a reference to the office, so they are cut off before it
    // is destroyed.
    m_commands->disableAll();
    // The display's controls refer to the office: nothing may show them any more.
    centralWidget()->hide();
    // Does nothing after a failed start, when there is no office yet. Otherwise the office, and
    // the database moved into it, goes before endRun is called.
    m_office.reset();
    endRun(m_services);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        m_toolBar->setGeometry(0, 0, centralWidget()->width(), m_toolBar->sizeHint().height());
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::toggleFromTray()
{
    // The window's state before the switch decides both the direction and the wording of the tray
    // message.
    const TrayToggle toggle = trayToggle(isMinimized());
    if (toggle.minimise)
        showMinimized();
    else
        showNormal();
    m_tray->showMessage(toggle.title, toggle.text, QSystemTrayIcon::Information);
}

void MainWindow::showAbout()
{
    AboutDialog about(this);
    about.exec();
}

Stage &MainWindow::stage()
{
    return m_browsing->stage();
}

ShownContent MainWindow::shownContent() const
{
    return m_browsing->stage().shownContent();
}

void MainWindow::refreshDisplay()
{
    // The width is worked out anew from the screen the window is on now.
    m_browsing->refresh(refreshedDetailWidth(screenSize()));
}

void MainWindow::buildDisplay()
{
    m_browsing->build();
}

void MainWindow::showCurrentSubscriber()
{
    // Reads the office, so it must not be called once finish has run.
    m_browsing->showRecord(m_office->currentRecord());
}

void MainWindow::appendVillageNode(const QString &name)
{
    m_browsing->appendVillageNode(name);
}

TreeSelection MainWindow::selectedTreeNode() const
{
    return m_browsing->selectedTreeNode();
}

void MainWindow::removeSelectedTreeNode()
{
    m_browsing->removeSelectedTreeNode();
}

int MainWindow::treeTopLevelCount() const
{
    return m_browsing->treeTopLevelCount();
}

void MainWindow::openTableWindow(const QString &listFileName, TableRows rows)
{
    std::optional<HouseholdColumnsOffer> offer;
    if (rows == TableRows::Households)
        offer = feeColumnsOffer(m_office->subscribers(), m_office->settings().monthlyFee, m_services.clock.today(),
                                m_feeColumnsShown);
    LedgerTableWindow window(m_services, m_office->settings().unitName, this, listFileName, std::move(offer));
    window.exec();
    if (rows == TableRows::Households)
        m_feeColumnsShown = window.householdColumnsShown();
}

} // namespace vendrel
