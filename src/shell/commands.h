#pragma once
// The main window's commands, and the table each subsystem's ui folder fills with
// its handlers. The menus, toolbar and pop-up menu that show the commands belong to
// the main window.

#include <functional>

namespace vendrel {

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
    Journal,
    Reversal,
    DayClosing,
    RestoreData,
    ImportSubscribers,
    ImportStatement,
    FeeClasses,
    HouseholdFee,
    BatchFee,
    EndingReliefs,
    PayMethods,
};

class CommandTable {
public:
    virtual ~CommandTable() = default;
    // Every menu item, button and pop-up item of command runs handler from now on.
    virtual void setHandler(Command command, std::function<void()> handler) = 0;
};

} // namespace vendrel
