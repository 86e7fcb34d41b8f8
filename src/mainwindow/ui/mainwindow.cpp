#include "mainwindow/ui/mainwindow.h"

#include "mainwindow/endofrun.h"
#include "mainwindow/mainframe.h"
#include "mainwindow/ui/aboutdialog.h"
#include "mainwindow/ui/browsingdisplay.h"
#include "mainwindow/ui/commandmap.h"
#include "platform/ui/qtprinter.h"
#include "printing/ui/printcommands.h"
#include "printing/ui/receiptgridview.h"
#include "session/session.h"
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

MainWindow::MainWindow(Session &session, QWidget *loginWindow, std::function<void()> endProgram)
    : m_session(session), m_endProgram(std::move(endProgram))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowModality(Qt::ApplicationModal);
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));

    // The client area holds the toolbar across its top and the browsing controls at
    // fixed positions below it.
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(area);
    area->installEventFilter(this);
    m_toolBar = new QToolBar(area);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(20, 20));
    m_browsing = new BrowsingDisplay(session, area);
    m_printer = std::make_unique<QtPrinter>(session.services.locations, session.services.clock, this);
    m_commands = new CommandMap(menuBar(), m_toolBar, this);
    connect(m_browsing, &BrowsingDisplay::treeMenuRequested, this,
            [this](const QPoint &at) { m_commands->treeMenu()->popup(at); });

    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            toggleFromTray();
    });

    connectCommands(*m_commands, *this, session);
    setUp(loginWindow);
}

MainWindow::~MainWindow() = default;

void MainWindow::setPrinter(std::unique_ptr<Printer> printer)
{
    m_printer = std::move(printer);
}

void MainWindow::setUp(QWidget *loginWindow)
{
    loadPrintLayout(m_session, m_browsing->receiptGrid()->grid());

    const Services &services = m_session.services;
    archiveDailyBackups(services.files, services.locations, services.clock.today());

    const MainGeometry geometry = mainGeometry(screenSize());
    setGeometry(geometry.window);
    m_browsing->placeDetailBox(refreshedDetailWidth(screenSize()));

    if (loginWindow)
        loginWindow->close();

    Result<std::unique_ptr<RecordDb>> opened =
        openSubscriberDatabase(services.files, m_session.file(files::kSubscribers), services.clock.now());
    if (!opened) {
        services.prompts.message(opened.message());
        endRun(m_session);
        finish();
        return;
    }
    m_session.subscribers = std::move(*opened);
    RecordDb &subscribers = *m_session.subscribers;

    const bool hasSubscribers = subscribers.recordCount() > 1;
    if (!hasSubscribers)
        m_browsing->build();
    subscribers.first();
    setWindowTitle(mainTitle(m_session.unitName, subscribers.date(sub::Rollover)));
    m_tray->setToolTip(windowTitle());
    // With subscribers and a reminder threshold set, the start-up reminders will take
    // the place of this display once they exist.
    if (hasSubscribers)
        m_browsing->build();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

QSize MainWindow::screenSize() const
{
    return screen()->size();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_ended) {
        m_session.services.prompts.message(QStringLiteral("为了数据的安全请做好软盘备份.再见"));
        endRun(m_session);
        finish();
    }
    event->accept();
}

void MainWindow::closeProgram()
{
    endRun(m_session);
    m_session.services.prompts.message(QStringLiteral("为了数据的安全请做好软盘或优盘备份.再见"));
    finish();
    close();
}

void MainWindow::finish()
{
    m_ended = true;
    m_tray->hide();
    m_endProgram();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        m_toolBar->setGeometry(0, 0, centralWidget()->width(), m_toolBar->sizeHint().height());
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::toggleFromTray()
{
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

void MainWindow::refreshDisplay()
{
    m_browsing->refresh(refreshedDetailWidth(screenSize()));
}

void MainWindow::showCurrentSubscriber()
{
    m_browsing->showRecord(m_session.currentRecord);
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

void MainWindow::showSummaryText(const QString &text)
{
    m_browsing->showSummaryText(text);
}

void MainWindow::showNameChooser()
{
    m_browsing->showNameChooser();
}

void MainWindow::setDetailVerticalScrollBar(bool on)
{
    m_browsing->setDetailVerticalScrollBar(on);
}

} // namespace vendrel
