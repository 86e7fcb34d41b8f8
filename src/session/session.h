#pragma once
// Run-wide state: the services every window and rule is given, the values loaded
// at start and login, the window mode code and the open databases.

#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/locations.h"
#include "platform/prompts.h"
#include "storage/recorddb.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace vendrel {

struct Services {
    Clock &clock;
    Prompts &prompts;
    FileSystem &files;
    Locations locations;
};

// The window mode code: which job a shared window does.
namespace mode {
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
};
} // namespace mode

struct Session {
    explicit Session(Services s) : services(std::move(s)) {}

    Services services;

    // Loaded at start from the settings record.
    double monthlyFee = 0;
    double arrearsThreshold = 0;
    QString unitName;
    QDateTime settingsCreated;
    // Set by the login: "管理员", "操作员1" or "操作员2".
    QString role;

    int windowMode = mode::Login;

    // Open from start to login.
    std::unique_ptr<RecordDb> settingsDb;
    // The subscriber database, alias xdgj: open (exclusively) from login to the end.
    std::unique_ptr<RecordDb> subscribers;
    // Record number of the subscriber the main window shows (2 = first subscriber).
    int currentRecord = 2;

    QString file(const QString &name) const { return services.locations.file(name); }
};

} // namespace vendrel
