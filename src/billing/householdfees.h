#pragma once
// The fee book of an open pair and the changes of the office's fee settings:
// prices from a date, a household's class, second sets and relief, and the same
// for many households at once. Every change is journalled in its transaction.

#include "billing/fees.h"
#include "billing/journal.h"
#include "common/result.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vendrel {

class FileSystem;
class RecordDb;

// Prices, classes and batches change what every household owes: the administrator's work.
bool maySetFees(const QString &role);
inline const QString kFeesNotAllowed = QStringLiteral("只有管理员可以设置收费标准和批量设置");

// The book of db (of one household only, where named): 标准 at standardFee where
// the pair has no fee tables.
Result<FeeBook> loadFeeBook(const RecordDb &db, Money standardFee, std::optional<qint64> household = {});
// The household's monthly due on day.
Result<Money> householdDue(const RecordDb &db, Money standardFee, qint64 household, const QDate &day);
// The system billing date (the system record's field 13), read without moving db's cursor.
Result<QDate> systemBillingDay(const RecordDb &db);

// The message for a household that pays nothing (a free relief): it has nothing to pay by the month.
QString freeHouseholdMessage(const QString &name);

// The months a price from a past date does not change, those the office has
// already charged (from the date to the last rollover): empty when there are none.
QString monthsAlreadyCharged(const QDate &from, const QDate &lastRollover);
QString pastPriceQuestion(const QString &months);

// The monthly fee standard set in the login window: 标准's price from actor's
// day on in the subscriber pair at subscriberPath (its first price the fee so
// far), where there is one yet; journalled as actor's.
Status setStandardFeeFromToday(FileSystem &files, const QString &subscriberPath, Money feeSoFar, Money fee,
                               const Actor &actor);

// A new class; a blank name, one GBK cannot carry or one taken is refused.
Result<qint64> addFeeClassJournalled(RecordDb &db, Money standardFee, const QString &name, bool secondSet,
                                     const Actor &actor);
// The price of a class from a day; a negative price or one its field cannot hold is refused.
Status setPriceFrom(RecordDb &db, Money standardFee, const FeePrice &price, const Actor &actor);

// A household's settings from fee.from on. Where it gains a second set while a
// relief is valid, the relief ends the day before (reliefEnds says whether it
// would: the operator is asked first).
bool reliefEnds(const FeeBook &book, const HouseholdFee &fee);
Status changeHouseholdFee(RecordDb &db, const FeeBook &book, HouseholdFee fee, const Actor &actor);

// What a batch sets: a main-set class, a relief, or both.
struct BatchFee {
    std::optional<qint64> mainClass;
    std::optional<Relief> relief;
    QDate from;
};
struct BatchPreview {
    int households = 0;
    Money nextMonthTotal; // the dues of those households on the first day of next month
};
// Each household's settings from batch.from: its own in force then, with what the batch sets.
HouseholdFee batchedFee(const FeeBook &book, qint64 household, const BatchFee &batch);
BatchPreview previewBatch(const FeeBook &book, const std::vector<qint64> &households, const BatchFee &batch,
                          const QDate &today);
// The households whose address holds the village's name (the registry's rule).
Result<std::vector<qint64>> householdsOfVillage(const RecordDb &db, const QString &village);
// The same for several villages at once, in one read: a household of any of them.
Result<std::vector<qint64>> householdsOfVillages(const RecordDb &db, const QStringList &villages);
// The households of a list of user numbers, in file order.
Result<std::vector<qint64>> householdsNumbered(const RecordDb &db, const QStringList &userNumbers);
// All of the households or none, with one journal entry for the batch.
Status applyBatch(RecordDb &db, const FeeBook &book, const std::vector<qint64> &households, const BatchFee &batch,
                  const Actor &actor);

// A household's fee as an import's columns give it: the main-set class by name
// (blank: 标准), the count of second sets (of the office's first second-set
// class), the relief as "免费", "定额16.5" or "减50%" and its last day. None when
// every text is blank; an unknown class or an unreadable text is refused. The
// settings apply from the beginning: the household came in with them.
Result<std::optional<HouseholdFee>> importedFee(const FeeBook &book, const QString &className,
                                                const QString &secondSets, const QString &relief,
                                                const QString &reliefTo);

// The relief as words: "五保/免费", "定额8元", "减50%", with its dates.
QString reliefText(const Relief &relief);

} // namespace vendrel
