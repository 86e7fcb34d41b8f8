#pragma once
// The settings a run works with, fixed by the login: the settings database is
// closed then, and nothing changes them until the program ends.

#include "common/money.h"

#include <QString>

namespace vendrel {

struct RunSettings {
    Money monthlyFee;
    Money arrearsThreshold;
    QString unitName;
    // Who logged in: "管理员", "操作员1" or "操作员2".
    QString role;

    // Some commands (restoring data, importing households) are the administrator's alone.
    bool isAdministrator() const { return role == QStringLiteral("管理员"); }
};

} // namespace vendrel
