#pragma once
// The fee tables beside the records in the main file of the subscriber pair:
// fee classes, their prices by date and each household's fee settings by date,
// keyed by the household's id. Rows carry check values, proved on every read.
// A pair without the tables has only the built-in class 标准 at the settings'
// fee. The rules over these rows live in billing/fees.

#include "common/money.h"
#include "common/result.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace vendrel {

class RecordDb;

// The built-in class: the monthly fee standard of the settings.
inline constexpr qint64 kStandardClass = 1;
inline const QString kStandardClassName = QStringLiteral("标准");

struct FeeClass {
    qint64 id = 0;
    QString name;
    bool secondSet = false; // a class of second sets (副机), else of main sets
    bool operator==(const FeeClass &) const = default;
};

struct FeePrice {
    qint64 feeClass = 0;
    QDate from; // invalid: from the beginning
    Money price; // a month
    bool operator==(const FeePrice &) const = default;
};

// Stored as these numbers: never renumber one.
enum class ReliefKind : int { None = 0, Free = 1, Fixed = 2, Share = 3 };

struct Relief {
    ReliefKind kind = ReliefKind::None;
    // Fixed: the price in fen; Share: the per cent off (50 is half).
    qint64 value = 0;
    QDate from, to; // both included; an invalid date is open
    QString note;   // the certificate number and the like
    bool operator==(const Relief &) const = default;
};

struct SecondSets {
    qint64 feeClass = 0;
    int count = 0;
    bool operator==(const SecondSets &) const = default;
};

// A household's fee from a day to its next setting.
struct HouseholdFee {
    qint64 household = 0;
    QDate from;
    qint64 mainClass = kStandardClass;
    std::vector<SecondSets> secondSets;
    Relief relief;
    bool operator==(const HouseholdFee &) const = default;
};

struct FeeTables {
    std::vector<FeeClass> classes;
    std::vector<FeePrice> prices;          // by class, then date
    std::vector<HouseholdFee> households;  // by household, then date
};

bool hasFeeTables(const RecordDb &db);
// Every class and price, and the settings of one household or of all. A row
// that does not match its check value is a read error naming the file.
Result<FeeTables> readFeeTables(const RecordDb &db, std::optional<qint64> household = {});

// The writes join the caller's transaction (else each is one of its own). The
// first makes the tables, with 标准 priced at standardFee from the beginning (an
// invalid from date): the fee the office has charged so far covers every month
// before a price of a later date.
Status ensureFeeTables(RecordDb &db, Money standardFee);
// A new class; a name already taken is refused.
Result<qint64> addFeeClass(RecordDb &db, const QString &name, bool secondSet);
// The price of a class from a day on (replacing one of the same day).
Status setFeePrice(RecordDb &db, const FeePrice &price);
// A household's settings from their day on (replacing those of the same day).
Status setHouseholdFee(RecordDb &db, const HouseholdFee &fee);

// Copies db's fee tables into the closed pair at mainPath (a whole copy of db
// just made); nothing to do when db has none.
Status copyFeeTablesTo(const RecordDb &db, const QString &mainPath);

} // namespace vendrel
