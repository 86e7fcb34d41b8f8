#pragma once
// The main window: the hub of a run. Its setup opens the subscriber database for
// the run and shows the browsing display; its menus, toolbar, tray icon and the
// village tree's pop-up menu start every function; closing it ends the program.

#include "shell/mainview.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QSystemTrayIcon;
class QToolBar;

namespace vendrel {

class BrowsingDisplay;
class CommandMap;
class Printer;
struct Session;

class MainWindow : public QMainWindow, public MainView {
    Q_OBJECT
public:
    // Runs the setup at once: closes loginWindow (may be null) and opens the
    // subscriber database. When the database cannot be opened the operator is told,
    // endProgram is called and hasEnded() is true: the window is not to be shown.
    MainWindow(Session &session, QWidget *loginWindow, std::function<void()> endProgram);
    ~MainWindow() override;

    bool hasEnded() const { return m_ended; }
    CommandMap &commands() const { return *m_commands; }
    BrowsingDisplay &browsing() const { return *m_browsing; }
    Session &session() const { return m_session; }
    Printer &printer() const { return *m_printer; }
    // Tests print into PDF files instead of the system printer.
    void setPrinter(std::unique_ptr<Printer> printer);

    // &I.关闭程序 and the toolbar's 退出程序.
    void closeProgram();
    // 关于软件 > 软件说明 (the window mode code is set by the command).
    void showAbout();

    // MainView
    QWidget *widget() override { return this; }
    void refreshDisplay() override;
    void showCurrentSubscriber() override;
    void appendVillageNode(const QString &name) override;
    TreeSelection selectedTreeNode() const override;
    void removeSelectedTreeNode() override;
    int treeTopLevelCount() const override;
    void showSummaryText(const QString &text) override;
    void showNameChooser() override;
    void setDetailVerticalScrollBar(bool on) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUp(QWidget *loginWindow);
    QSize screenSize() const;
    void toggleFromTray();
    // The program ends: no goodbye from closing the window any more.
    void finish();

    Session &m_session;
    std::function<void()> m_endProgram;
    QToolBar *m_toolBar = nullptr;
    BrowsingDisplay *m_browsing = nullptr;
    CommandMap *m_commands = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    std::unique_ptr<Printer> m_printer;
    bool m_ended = false;
};

} // namespace vendrel
