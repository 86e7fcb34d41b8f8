#pragma once
// The main window's commands: the menu bar, the toolbar's buttons and the village
// tree's pop-up menu, and which handler each command runs. An action whose
// command has no handler yet is shown disabled.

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
struct Session;

enum class Command {
    Refresh,
    MonthlyRollover,
    PrintSettings,
    CloseProgram,
    RegisterVillage,
    NewSubscriber,
    ModifySubscriber,
    DeleteSubscriber,
    CashPayment,
    OneOffPayment,
    CollectionVisit,
    Search,
    RecordsOfHousehold,
    RecordsOfToday,
    RecordsOfMonth,
    RecordsAll,
    NoteWrite,
    NoteRead,
    PaidUntilQuery,
    GeneralLedger,
    SortByAddress,
    Suspend,
    Reopen,
    NewYearRollover,
    FloppyExport,
    FloppyImport,
    SubscriberList,
    ReceiptOne,
    ReceiptsMany,
    NoticeOne,
    NoticesMany,
    StartPrinting,
    About,
    UndoPayment,
    VillageTotal,
    UnregisterVillage,
    OnDemandBackup,
};

class CommandMap : public QObject {
    Q_OBJECT
public:
    // Fills menuBar and toolBar and makes the pop-up menu; every action starts disabled.
    CommandMap(QMenuBar *menuBar, QToolBar *toolBar, QWidget *owner);

    QMenu *treeMenu() const { return m_treeMenu; }
    // Every action (menu item, toolbar button, pop-up item) that runs command.
    QList<QAction *> actions(Command command) const;
    // Makes every action of command run handler, and enables them.
    void setHandler(Command command, std::function<void()> handler);

private:
    QAction *add(QWidget *container, Command command, const char *objectName, const QString &caption);

    std::multimap<Command, QAction *> m_actions;
    QMenu *m_treeMenu = nullptr;
};

// The one place where the main window's commands meet their handlers.
void connectCommands(CommandMap &commands, MainWindow &window, Session &session);

} // namespace vendrel
