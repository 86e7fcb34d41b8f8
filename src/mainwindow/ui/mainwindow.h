#pragma once
// The main window: the hub of a run. Its setup opens the subscriber database for
// the run (the open office) and shows the browsing display; its menus, toolbar,
// tray icon and the village tree's pop-up menu start every function; closing it
// ends the program.

#include "printing/printgrid.h"
#include "printing/receipt.h"
#include "printing/ui/noticecommands.h"
#include "session/runsettings.h"
#include "shell/mainview.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QSystemTrayIcon;
class QToolBar;

namespace vendrel {

class BrowsingDisplay;
class CommandMap;
class Office;
struct Services;

class MainWindow : public QMainWindow, public MainView {
    Q_OBJECT
public:
    // Runs the setup at once: closes loginWindow (may be null) and opens the
    // subscriber database. When the database cannot be opened the operator is told,
    // endProgram is called and hasEnded() is true: the window is not to be shown.
    MainWindow(const Services &services, RunSettings settings, QWidget *loginWindow,
               std::function<void()> endProgram);
    ~MainWindow() override;

    bool hasEnded() const { return m_ended; }
    CommandMap &commands() const { return *m_commands; }
    // Both exist from a successful setup to the end of the run.
    BrowsingDisplay &browsing() const { return *m_browsing; }
    Office &office() const { return *m_office; }
    // The paging of 多户, which every other window job ends.
    NoticePager &noticePaging() { return m_noticePaging; }
    // The receipt grid the stage shows, and what 开始打印 would print now.
    PrintGrid &receiptGrid() { return m_receiptGrid; }
    ShownContent shownContent() const;

    // &I.关闭程序 and the toolbar's 退出程序.
    void closeProgram();
    // 关于软件 > 软件说明.
    void showAbout();

    // MainView
    QWidget *widget() override { return this; }
    Stage &stage() override;
    void refreshDisplay() override;
    void buildDisplay() override;
    void showCurrentSubscriber() override;
    void appendVillageNode(const QString &name) override;
    TreeSelection selectedTreeNode() const override;
    void removeSelectedTreeNode() override;
    int treeTopLevelCount() const override;
    void openTableWindow(const QString &listFileName, TableRows rows = TableRows::Other) override;
    void endRunNow() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUp(QWidget *loginWindow, RunSettings settings);
    QSize screenSize() const;
    void toggleFromTray();
    // The run ends: the office closes, the scratch lists go, no command runs and no
    // goodbye comes from closing the window any more. The caller then ends the program.
    void finish();

    const Services &m_services;
    std::function<void()> m_endProgram;
    QToolBar *m_toolBar = nullptr;
    std::unique_ptr<Office> m_office;
    BrowsingDisplay *m_browsing = nullptr;
    CommandMap *m_commands = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    NoticePager m_noticePaging;
    PrintGrid m_receiptGrid{kReceiptRows, kReceiptColumns};
    bool m_ended = false;
    // The start-up reminders wait for the window's first showing.
    bool m_startUpReminders = false;
    // Lists of households show the fee columns while the operator keeps them chosen.
    bool m_feeColumnsShown = false;
};

} // namespace vendrel
