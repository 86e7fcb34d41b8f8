/*
 * Builds the main window's menu bar, toolbar and village tree pop-up, and ties their entries to
 * the code they run. The constructor makes a disabled QAction per entry and files it in a multimap
 * under its Command, so one command can own several entries. connectCommands then has the main
 * window and the subsystems register handlers. These pass through a WindowJobs wrapper, which puts
 * the end of the notice paging in front of some of them, and CommandMap::setHandler connects and
 * enables the matching actions. The entries must exist before handlers are registered; disableAll
 * cuts the connections again when the run ends.
 */
#include "mainwindow/ui/commandmap.h"

#include "backup/ui/backupcommands.h"
#include "billing/ui/bookscommands.h"
#include "billing/ui/feecommands.h"
#include "billing/ui/rollovercommands.h"
#include "billing/ui/paymentcommands.h"
#include "mainwindow/ui/mainwindow.h"
#include "printing/ui/noticecommands.h"
#include "printing/ui/printcommands.h"
#include "printing/ui/receiptcommands.h"
#include "reminders/ui/remindercommands.h"
#include "reports/ui/ledgercommands.h"
#include "reports/ui/listcommands.h"
#include "statements/ui/statementcommands.h"
#include "subscribers/ui/subscribercommands.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

// Action object names, by where they sit:
//
// 程序运行 (menuProgram)       actRefresh, actMonthlyRollover, actPrintSettings, actCloseProgram
// 增减用户 (menuSubscribers)   actRegisterVillage, actNewSubscriber, actModifySubscriber, actDeleteSubscriber
// 用户缴费 (menuPayments)      actCashPayment, actOneOffPayment, actCollectionVisit
// 其他功能 (menuOther)         actSearch,
//   缴费记录 (menuPaymentRecords) actRecordsOfHousehold, actRecordsOfToday, actRecordsOfMonth, actRecordsAll
//   备忘笔记 (menuNotebook)       actNoteWrite, actNoteRead
//                              actPaidUntilQuery, actGeneralLedger, actSortByAddress,
//   用户报停 (menuSuspension)     actSuspend, actReopen
//                              actNewYearRollover,
//   资料备份 (menuFloppy)         actFloppyExport, actFloppyImport
// 资料打印 (menuPrinting)      actSubscriberList,
//   缴费证明 (menuReceipts)       actReceiptOne, actReceiptsMany
//   催收通知 (menuNotices)        actNoticeOne, actNoticesMany
//                              actStartPrinting
// 关于软件 (menuAbout)         actAbout
// 账务管理 (menuBooks)         actJournal, actReversal, actDayClosing, actPayMethods, actRestoreData, actImportSubscribers,
//                             actImportStatement,
//                             actFeeClasses, actHouseholdFee, actBatchFee, actEndingReliefs
// toolbar (toolBar)           tbRefresh, tbNewSubscriber, tbMonthlyRollover, tbCashPayment,
//                             tbStartPrinting, tbSubscriberList, tbOnDemandBackup, tbCloseProgram
// 右击 pop-up (treeMenu)       popCashPayment, popHouseholdFee, popUndoPayment, popRecordsOfHousehold,
//                             popVillageTotal, popUnregisterVillage

namespace vendrel {

namespace {

// The menu bar owns the menu it returns, so callers keep the pointer only while filling it. The
// object name is an untranslated ASCII key, separate from the title the operator sees.
QMenu *addMenu(QMenuBar *bar, const char *objectName, const QString &title)
{
    QMenu *menu = bar->addMenu(title);
    menu->setObjectName(QLatin1String(objectName));
    return menu;
}

// As addMenu, but the new menu hangs under parent at the position reached so far, so the order of
// the calls in the constructor is the order on screen.
QMenu *addSubmenu(QMenu *parent, const char *objectName, const QString &title)
{
    QMenu *menu = parent->addMenu(title);
    menu->setObjectName(QLatin1String(objectName));
    return menu;
}

// The commands that start a window job: the subscriber editor's, the payment and
// suspension windows', the books' and 软件说明. Each ends the paging of 多户, as the
// ledger's 明细 buttons do (the main window's).
bool startsWindowJob(Command command)
{
    // A new command that opens a window job has to be added here by hand. One that is left out
    // falls to default, and its handler then runs without ending the paging.
    switch (command) {
    case Command::NewSubscriber:
    case Command::ModifySubscriber:
    case Command::DeleteSubscriber:
    case Command::Search:
    case Command::CashPayment:
    case Command::OneOffPayment:
    case Command::CollectionVisit:
    case Command::Suspend:
    case Command::Reopen:
    case Command::About:
    case Command::Journal:
    case Command::Reversal:
    case Command::DayClosing:
    case Command::PayMethods:
    case Command::FeeClasses:
    case Command::HouseholdFee:
    case Command::BatchFee:
        return true;
    default:
        return false;
    }
}

// Passes every handler on to the command map, a window job's behind the end of
// the notice paging.
class WindowJobs final : public CommandTable {
public:
    // Keeps references only, so the command map and the pager must outlive this object while
    // handlers are being set.
    WindowJobs(CommandTable &commands, NoticePager &paging) : m_commands(commands), m_paging(paging) {}

    // Callers see an ordinary CommandTable and need not know that some of their handlers get
    // wrapped.
    void setHandler(Command command, std::function<void()> handler) override
    {
        // The old handler is moved into the new closure before the closure is assigned back to the
        // same variable. The reference capture binds to the pager itself, not to this WindowJobs,
        // so the stored handler stays usable after the wrapper has gone out of scope.
        if (startsWindowJob(command))
            handler = [&paging = m_paging, handler = std::move(handler)] {
                // Runs each time the command is triggered, not when the handler is registered.
                paging.end();
                handler();
            };
        m_commands.setHandler(command, std::move(handler));
    }

private:
    CommandTable &m_commands;
    NoticePager &m_paging;
};

// Swallows hover hints of the widgets it watches (the toolbar button that has none).
class NoHint : public QObject {
public:
    using QObject::QObject;
    // Returning true stops the event before the widget sees it; all other events pass on. Leaving
    // the hint unset would not be enough, because a QAction without a tooltip offers its own text
    // as one.
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::ToolTip; }
};

} // namespace

// Creation order matters twice: it sets the order on screen, and for a command with several
// entries it sets the order in which actions() lists them. CashPayment, for example, gets its menu
// item first, then its toolbar button, then its pop-up item.
CommandMap::CommandMap(QMenuBar *menuBar, QToolBar *toolBar, QWidget *owner) : QObject(owner)
{
    // The letter after & is the keyboard mnemonic. It has to be unique only among the entries of
    // one menu, or among the titles of the menu bar, which is why B can serve both 打印设置 here and
    // 开通 in another menu.
    QMenu *program = addMenu(menuBar, "menuProgram", QStringLiteral("&Q.程序运行"));
    add(program, Command::Refresh, "actRefresh", QStringLiteral("&U.刷新显示"));
    add(program, Command::MonthlyRollover, "actMonthlyRollover", QStringLiteral("&L.月租结转"));
    add(program, Command::PrintSettings, "actPrintSettings", QStringLiteral("&B.打印设置"));
    add(program, Command::CloseProgram, "actCloseProgram", QStringLiteral("&I.关闭程序"));

    QMenu *subscribers = addMenu(menuBar, "menuSubscribers", QStringLiteral("&W.增减用户"));
    add(subscribers, Command::RegisterVillage, "actRegisterVillage", QStringLiteral("&Z.注册村名"));
    add(subscribers, Command::NewSubscriber, "actNewSubscriber", QStringLiteral("&O.新增用户"));
    add(subscribers, Command::ModifySubscriber, "actModifySubscriber", QStringLiteral("&P.修改资料"));
    add(subscribers, Command::DeleteSubscriber, "actDeleteSubscriber", QStringLiteral("&A.删除用户"));

    QMenu *payments = addMenu(menuBar, "menuPayments", QStringLiteral("&E.用户缴费"));
    add(payments, Command::CashPayment, "actCashPayment", QStringLiteral("&S.缴纳现金"));
    add(payments, Command::OneOffPayment, "actOneOffPayment", QStringLiteral("&D.一次缴付"));
    add(payments, Command::CollectionVisit, "actCollectionVisit", QStringLiteral("&F.催收通知"));

    QMenu *other = addMenu(menuBar, "menuOther", QStringLiteral("&R.其他功能"));
    add(other, Command::Search, "actSearch", QStringLiteral("&G.项目查找"));
    QMenu *records = addSubmenu(other, "menuPaymentRecords", QStringLiteral("&H.缴费记录"));
    add(records, Command::RecordsOfHousehold, "actRecordsOfHousehold", QStringLiteral("&M.本户"));
    add(records, Command::RecordsOfToday, "actRecordsOfToday", QStringLiteral("&A.本日"));
    add(records, Command::RecordsOfMonth, "actRecordsOfMonth", QStringLiteral("&F.本月"));
    add(records, Command::RecordsAll, "actRecordsAll", QStringLiteral("&N.全部"));
    QMenu *notebook = addSubmenu(other, "menuNotebook", QStringLiteral("&J.备忘笔记"));
    add(notebook, Command::NoteWrite, "actNoteWrite", QStringLiteral("&V.记"));
    add(notebook, Command::NoteRead, "actNoteRead", QStringLiteral("&I.读"));
    add(other, Command::PaidUntilQuery, "actPaidUntilQuery", QStringLiteral("&B.收视截止"));
    add(other, Command::GeneralLedger, "actGeneralLedger", QStringLiteral("&K.打开总帐"));
    add(other, Command::SortByAddress, "actSortByAddress", QStringLiteral("&S.按址排列"));
    QMenu *suspension = addSubmenu(other, "menuSuspension", QStringLiteral("&Z.用户报停"));
    add(suspension, Command::Suspend, "actSuspend", QStringLiteral("&P.报停"));
    add(suspension, Command::Reopen, "actReopen", QStringLiteral("&B.开通"));
    add(other, Command::NewYearRollover, "actNewYearRollover", QStringLiteral("&X.新年结转"));
    QMenu *floppy = addSubmenu(other, "menuFloppy", QStringLiteral("&C.资料备份"));
    add(floppy, Command::FloppyExport, "actFloppyExport", QStringLiteral("&A.导入软盘"));
    add(floppy, Command::FloppyImport, "actFloppyImport", QStringLiteral("&U.软盘导入"));

    QMenu *printing = addMenu(menuBar, "menuPrinting", QStringLiteral("&T.资料打印"));
    add(printing, Command::SubscriberList, "actSubscriberList", QStringLiteral("&V.列出清单"));
    QMenu *receipts = addSubmenu(printing, "menuReceipts", QStringLiteral("&B.缴费证明"));
    add(receipts, Command::ReceiptOne, "actReceiptOne", QStringLiteral("&U.一户(交费后,补打收据)"));
    add(receipts, Command::ReceiptsMany, "actReceiptsMany", QStringLiteral("&D.多户(交费前,可代收据)"));
    QMenu *notices = addSubmenu(printing, "menuNotices", QStringLiteral("&N.催收通知"));
    add(notices, Command::NoticeOne, "actNoticeOne", QStringLiteral("&S.一户"));
    add(notices, Command::NoticesMany, "actNoticesMany", QStringLiteral("&K.多户"));
    add(printing, Command::StartPrinting, "actStartPrinting", QStringLiteral("&M.打印开始"));

    QMenu *about = addMenu(menuBar, "menuAbout", QStringLiteral("&Y.关于软件"));
    add(about, Command::About, "actAbout", QStringLiteral("&G.软件说明"));

    // The books and the data as a whole, after every menu of the original layout.
    QMenu *books = addMenu(menuBar, "menuBooks", QStringLiteral("&U.账务管理"));
    add(books, Command::Journal, "actJournal", QStringLiteral("&R.账务日志"));
    add(books, Command::Reversal, "actReversal", QStringLiteral("&C.冲正"));
    add(books, Command::DayClosing, "actDayClosing", QStringLiteral("&D.日结"));
    add(books, Command::PayMethods, "actPayMethods", QStringLiteral("&W.收款方式"));
    books->addSeparator();
    add(books, Command::RestoreData, "actRestoreData", QStringLiteral("&H.恢复数据"));
    add(books, Command::ImportSubscribers, "actImportSubscribers", QStringLiteral("&I.导入用户"));
    add(books, Command::ImportStatement, "actImportStatement", QStringLiteral("&T.导入对账单"));
    books->addSeparator();
    add(books, Command::FeeClasses, "actFeeClasses", QStringLiteral("&S.收费标准"));
    add(books, Command::HouseholdFee, "actHouseholdFee", QStringLiteral("&F.本户收费"));
    add(books, Command::BatchFee, "actBatchFee", QStringLiteral("&B.批量设置"));
    add(books, Command::EndingReliefs, "actEndingReliefs", QStringLiteral("&E.减免到期"));

    // The toolbar: eight captioned buttons with gaps between them.
    struct Button {
        // The same command may already have a menu item; add then files the button beside it, and
        // one setHandler call serves both.
        Command command;
        const char *objectName;
        // Caption and hint are UTF-8 bytes, so they are decoded with fromUtf8 below; QLatin1String
        // would garble them.
        const char *caption;
        const char *hint; // nullptr: no hover hint
        QStyle::StandardPixmap icon;
    };
    // Array order is the order of the buttons from left to right.
    const Button buttons[] = {
        {Command::Refresh, "tbRefresh", "刷新显示", "刷新程序界面", QStyle::SP_BrowserReload},
        {Command::NewSubscriber, "tbNewSubscriber", "添加用户", "添加新用户", QStyle::SP_FileDialogNewFolder},
        {Command::MonthlyRollover, "tbMonthlyRollover", "结转月租", "对用户的应缴收视费进行核算",
         QStyle::SP_FileDialogDetailedView},
        {Command::CashPayment, "tbCashPayment", "用户交费", "用户交费", QStyle::SP_DialogApplyButton},
        {Command::StartPrinting, "tbStartPrinting", "开始打印", nullptr, QStyle::SP_FileIcon},
        {Command::SubscriberList, "tbSubscriberList", "用户清单", "全部用户清单", QStyle::SP_FileDialogListView},
        {Command::OnDemandBackup, "tbOnDemandBackup", "数据备份", "随时可备份但会对上次备份复盖",
         QStyle::SP_DriveFDIcon},
        {Command::CloseProgram, "tbCloseProgram", "退出程序", "关闭程序", QStyle::SP_DialogCloseButton},
    };
    // One filter object serves all buttons without a hint, as it keeps no state; it is owned by
    // the command map.
    auto *noHint = new NoHint(this);
    bool first = true;
    for (const Button &b : buttons) {
        // The gap goes before each button but the first, so eight buttons get seven gaps and none
        // at either end.
        if (!first) {
            auto *gap = new QWidget(toolBar);
            gap->setFixedWidth(12);
            toolBar->addWidget(gap);
        }
        first = false;
        QAction *action = add(toolBar, b.command, b.objectName, QString::fromUtf8(b.caption));
        // All at one size, so the captions line up.
        const QSize iconSize = toolBar->iconSize();
        // A style may return a standard pixmap smaller than the size asked for, hence the explicit
        // scaling. The aspect ratio is ignored so that the result fills iconSize exactly.
        action->setIcon(QIcon(toolBar->style()->standardIcon(b.icon).pixmap(iconSize).scaled(
            iconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        // widgetForAction finds the button only because add has already put the action on the
        // toolbar; asked earlier, it would return null.
        if (b.hint)
            action->setToolTip(QString::fromUtf8(b.hint));
        else
            toolBar->widgetForAction(action)->installEventFilter(noHint);
    }

    // The village tree's pop-up menu 右击, with lines between its items.
    m_treeMenu = new QMenu(QStringLiteral("右击"), owner);
    // The separators below are actions of the menu too, but they are not made by add, so they
    // never enter m_actions and setHandler and disableAll pass them by.
    m_treeMenu->setObjectName(QStringLiteral("treeMenu"));
    add(m_treeMenu, Command::CashPayment, "popCashPayment", QStringLiteral("本户交费"));
    m_treeMenu->addSeparator();
    add(m_treeMenu, Command::HouseholdFee, "popHouseholdFee", QStringLiteral("本户收费"));
    m_treeMenu->addSeparator();
    // UndoPayment, VillageTotal and UnregisterVillage are offered only in this pop-up, while the
    // other three commands also have a menu item.
    add(m_treeMenu, Command::UndoPayment, "popUndoPayment", QStringLiteral("取消交费"));
    m_treeMenu->addSeparator();
    add(m_treeMenu, Command::RecordsOfHousehold, "popRecordsOfHousehold", QStringLiteral("交费记录"));
    m_treeMenu->addSeparator();
    add(m_treeMenu, Command::VillageTotal, "popVillageTotal", QStringLiteral("本村合计"));
    m_treeMenu->addSeparator();
    add(m_treeMenu, Command::UnregisterVillage, "popUnregisterVillage", QStringLiteral("注销村名"));
}

// Makes one entry for all three places: QWidget::addAction works alike for a menu and a toolbar.
// The container owns the action, so m_actions holds plain pointers that are valid only as long as
// the menus and the toolbar live.
QAction *CommandMap::add(QWidget *container, Command command, const char *objectName, const QString &caption)
{
    auto *action = new QAction(caption, container);
    action->setObjectName(QLatin1String(objectName));
    // Stays disabled until setHandler finds the action under its command, so an entry without a
    // handler cannot be triggered.
    action->setEnabled(false);
    container->addAction(action);
    // A multimap, since a plain map would drop the second entry of a command such as Refresh,
    // which has both a menu item and a toolbar button.
    m_actions.emplace(command, action);
    return action;
}

// Returns an empty list for a command without entries. Entries with the same command come in the
// order they were added, which the multimap keeps.
QList<QAction *> CommandMap::actions(Command command) const
{
    QList<QAction *> found;
    const auto [begin, end] = m_actions.equal_range(command);
    for (auto it = begin; it != end; ++it)
        found << it->second;
    return found;
}

// Adds a connection and does not replace an earlier one: set twice for the same command, both
// handlers run at each trigger, in the order they were set. For a command without entries nothing
// happens and nothing is reported.
void CommandMap::setHandler(Command command, std::function<void()> handler)
{
    for (QAction *action : actions(command)) {
        // The lambda drops the checked flag that triggered carries. Naming this as the context
        // object ties the connection to the command map, which is what lets disableAll find it.
        // Each action holds its own copy of the handler, so state captured by value is not shared
        // between the menu item and the button.
        connect(action, &QAction::triggered, this, [handler] { handler(); });
        action->setEnabled(true);
    }
}

// Covers actions that never got a handler as well; for them the disconnect finds nothing to
// remove. A later setHandler would connect and enable its actions again.
void CommandMap::disableAll()
{
    for (const auto &[command, action] : m_actions) {
        // With a null slot, this removes all connections from triggered to the command map, the
        // lambdas included. Connections other objects made to the same action remain.
        disconnect(action, &QAction::triggered, this, nullptr);
        action->setEnabled(false);
    }
}

// The handlers set here hold window by reference and run long after this function returns, so the
// window must outlive the connections.
void connectCommands(CommandTable &table, MainWindow &window, const Services &services, Office &office)
{
    // Everything below must register through commands and not through table; a handler set on
    // table directly would skip the paging step.
    WindowJobs commands(table, window.noticePaging());
    commands.setHandler(Command::Refresh, [&window] { window.refreshDisplay(); });
    commands.setHandler(Command::CloseProgram, [&window] { window.closeProgram(); });
    // About is among the window jobs, so this handler is wrapped; the two above it are passed on
    // unchanged.
    commands.setHandler(Command::About, [&window] { window.showAbout(); });
    connectSubscriberCommands(commands, services, office, window);
    connectReportCommands(commands, services, office, window);
    connectPrintCommands(commands, services, office, window);
    connectReceiptCommands(commands, services, office, window);
    connectReminderCommands(commands, services, office, window);
    connectRolloverCommands(commands, services, office, window);
    connectLedgerCommands(commands, services, office, window);
    // Takes the stage and the pager instead of the whole window: the same pager that the wrapped
    // handlers end.
    connectNoticeCommands(commands, services, office, window.stage(), window.noticePaging());
    connectBackupCommands(commands, services, office, window);
    connectPaymentCommands(commands, services, office, window);
    connectBooksCommands(commands, services, office, window);
    connectStatementCommands(commands, services, office, window);
    connectFeeCommands(commands, services, office, window);
    // Every other command stays disabled until its subsystem connects it.
}

} // namespace vendrel
