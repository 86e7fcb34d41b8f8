#pragma once
// The window mode codes: which job a shared window (the login window's settings
// jobs, the subscriber editor, the ledger table window) does.

namespace vendrel::mode {

enum : int {
    Login = 0,
    About = 1,
    AddSubscriber = 6,
    ModifySubscriber = 7,
    DeleteSubscriber = 8,
    CollectionVisit = 77,
    OneOffPayment = 90,
    CashPayment = 99,
    Search = 101,
    SetUnitName = 202,
    SetMonthlyFee = 303,
    SetArrearsThreshold = 404,
    SetAdminPassword = 505,
    SetOperator1Password = 606,
    SetOperator2Password = 707,
    NoticePages = 713,
    Suspend = 1111,
    Reopen = 2222,
    LedgerList1 = 3316, // .. 3319: qd1.kvf .. qd4.kvf
    Books = 4000,       // the journal and the day's closing
};

} // namespace vendrel::mode
