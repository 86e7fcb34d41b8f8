#pragma once
// The monthly fee rollover: charges every subscriber whose billing reference date
// lies at least 30 days back one monthly fee per calendar month elapsed, and moves
// that date on by the same months. The rule works on one typed record; the run
// applies it to the whole subscriber database in one transaction.

#include "billing/journal.h"
#include "common/functionref.h"
#include "common/money.h"
#include "common/progress.h"
#include "common/result.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace vendrel {

inline const QString kRolloverDone = QStringLiteral("本月月租已转");
inline const QString kRolloverNoneCharged = QStringLiteral("结转失败,或者本月月租已结转");

enum class RolloverOutcome {
    SystemRecord,    // the billing date set to now
    Suspended,       // 转 set to now, no charge, not counted
    NotDue,          // fewer than 30 days since the reference date: unchanged
    Charged,         // counted; the charge may be 0 (a reference date on the 1st, run on the 31st)
    NoReferenceDate, // 转 and 收视结止 both empty: unchanged, passed over
};

struct RolloverChange {
    RolloverOutcome outcome;
    SubscriberRecord after;
    std::vector<Money> dues; // Charged: each month's due, in order
};

// The dues of months months charged from a reference date.
using MonthlyDues = FunctionRef<std::vector<Money>(const QDate &reference, int months)>;

// Months from the reference date to now by calendar year and month only.
int rolloverMonths(const QDate &reference, const QDate &now);

// What the rollover does to one record, each month charged at its due.
// systemRecord: the record is record 1 with an empty name.
RolloverChange rolloverChange(const SubscriberRecord &record, bool systemRecord, MonthlyDues dues,
                              const QDateTime &now);
// The same with one fee for every month.
RolloverChange rolloverChange(const SubscriberRecord &record, bool systemRecord, Money monthlyFee,
                              const QDateTime &now);

struct RolloverTally {
    int charged = 0;
    int noReferenceDate = 0;
};

// Applies the rule at actor.now to every record in one transaction, each household
// charged at its own dues (the fee tables, 标准 at monthlyFee where they have no
// price), with a journal entry for every household charged (its months and dues)
// and one for the run: all of it lands or none, and none when progress answers
// false. The cursor ends past the last record.
Result<RolloverTally> runMonthlyRollover(RecordDb &subscribers, Money monthlyFee, const Actor &actor,
                                         const Progress &progress = {});

// The closing message: one of the two texts above, and the count of households
// passed over for want of a reference date when there are any.
QString rolloverMessage(const RolloverTally &tally);
QString rolloverFailedMessage(const Status &why);

// The list database at listPath with the households lacking a reference date,
// with the fields of the subscriber list. The cursor stays where it was.
Status writeNoReferenceDateList(RecordDb &subscribers, const QString &listPath, const QDateTime &now);

} // namespace vendrel
