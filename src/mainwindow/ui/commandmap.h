#pragma once
// The main window's commands: the menu bar, the toolbar's buttons and the village
// tree's pop-up menu, and which handler each command runs. An action whose
// command has no handler yet is shown disabled.

#include "shell/commands.h"

#include <QList>
#include <QObject>
#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace vendrel {

class MainWindow;
class Office;
struct Services;

class CommandMap : public QObject, public CommandTable {
    Q_OBJECT
public:
    // Fills menuBar and toolBar and makes the pop-up menu; every action starts disabled.
    CommandMap(QMenuBar *menuBar, QToolBar *toolBar, QWidget *owner);

    QMenu *treeMenu() const { return m_treeMenu; }
    // Every action (menu item, toolbar button, pop-up item) that runs command.
    QList<QAction *> actions(Command command) const;
    // Makes every action of command run handler, and enables them.
    void setHandler(Command command, std::function<void()> handler) override;
    // The run has ended: no action runs its handler any more.
    void disableAll();

private:
    QAction *add(QWidget *container, Command command, const char *objectName, const QString &caption);

    std::multimap<Command, QAction *> m_actions;
    QMenu *m_treeMenu = nullptr;
};

// The one place where the main window's commands meet their handlers: the main
// window's own, then each subsystem's. Each command that opens a window job ends
// the paging of 多户 before its handler runs.
void connectCommands(CommandTable &commands, MainWindow &window, const Services &services, Office &office);

} // namespace vendrel
