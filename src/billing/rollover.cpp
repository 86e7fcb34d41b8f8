#include "billing/rollover.h"

#include "billing/fees.h"
#include "billing/journal.h"
#include "billing/months.h"
#include "billing/posting.h"
#include "common/textconv.h"
#include "storage/layouts.h"

namespace vendrel {

namespace {

constexpr double kMsecsPerDay = 24.0 * 60 * 60 * 1000;

// Days from one civil date-time to another, the time of day as a fraction.
double daysBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.date().daysTo(to.date())) + from.time().msecsTo(to.time()) / kMsecsPerDay;
}

// The fields the rule reads; the others stay at their empty values, which the
// rule never changes, so only what it changes is written back. The paid-until
// date counts only where 转 is empty, and the name only in record 1.
Result<SubscriberRecord> readRolloverFields(const RecordDb &db)
{
    SubscriberRecord record;
    if (db.recNo() == 1)
        record.name = db.text(sub::Name);
    record.arrears = storedAmount(db, sub::Arrears);
    record.remarks = db.text(sub::Remarks);
    record.rollover = db.date(sub::Rollover);
    if (isEmptyDate(record.rollover))
        record.paidUntil = db.date(sub::PaidUntil);
    if (const Status &read = db.readStatus(); !read)
        return read;
    return record;
}

// Record 1 with an empty name; a later record is a subscriber whatever its name.
bool isSystemRecord(const RecordDb &db, const SubscriberRecord &record)
{
    return db.recNo() == 1 && record.name.isEmpty();
}

// The two fields the rule may change, where it changed them. Comparing whole
// records would cost more than the write itself, once per household.
FieldValues rolloverWrites(const SubscriberRecord &before, const SubscriberRecord &after)
{
    FieldValues values;
    if (after.arrears != before.arrears)
        values.emplace_back(sub::Arrears, after.arrears.stored());
    if (after.rollover != before.rollover)
        values.emplace_back(sub::Rollover, after.rollover);
    return values;
}

// A charge that takes the arrears beyond what the field holds to the fen is never
// made: it comes from a reference date decades back, or arrears long unpaid, and
// the operator must look at the household first.
Status chargeBeyondTheField(const RecordDb &db, int months, Money arrears)
{
    const QString number = db.text(sub::UserNumber);
    return Status::error(StatusCode::RefusedInput,
                         QStringLiteral("用户“%1”%2要结转%3个月的月租，欠费将达到%4元，超出一项金额最多能存的%5元，"
                                        "请先核对该户的收视结止、结转日期和欠费")
                             .arg(db.text(sub::Name),
                                  number.isEmpty() ? QString() : QStringLiteral("（用户编号%1）").arg(number))
                             .arg(months)
                             .arg(moneyText(arrears), moneyText(Money::fromFen(Money::kMaxStorableFen))));
}

} // namespace

RolloverChange rolloverChange(const SubscriberRecord &record, bool systemRecord, Money monthlyFee,
                              const QDateTime &now)
{
    return rolloverChange(record, systemRecord, [&](const QDate &, int months) { return std::vector<Money>(size_t(std::max(months, 0)), monthlyFee); },
                          now);
}

RolloverChange rolloverChange(const SubscriberRecord &record, bool systemRecord, MonthlyDues dues,
                              const QDateTime &now)
{
    SubscriberRecord after = record;
    if (systemRecord) {
        after.rollover = now;
        return {RolloverOutcome::SystemRecord, after, {}};
    }
    if (containsText(record.remarks, kSuspendedMark)) {
        // Charging resumes from the reopening date, not from the suspension.
        after.rollover = now;
        return {RolloverOutcome::Suspended, after, {}};
    }
    const QDateTime reference = isEmptyDate(record.rollover) ? record.paidUntil : record.rollover;
    // Counting from year 100 would charge some 1,900 years.
    if (isEmptyDate(reference))
        return {RolloverOutcome::NoReferenceDate, after, {}};
    if (daysBetween(reference, now) - 30 < -1e-7)
        return {RolloverOutcome::NotDue, after, {}};
    const int months = rolloverMonths(reference.date(), now.date());
    std::vector<Money> charged = dues(reference.date(), months);
    for (const Money due : charged)
        after.arrears += due;
    after.rollover = movedByMonths(reference, months);
    return {RolloverOutcome::Charged, after, std::move(charged)};
}

int rolloverMonths(const QDate &reference, const QDate &now)
{
    return 12 * (now.year() - reference.year()) + (now.month() - reference.month());
}

Result<RolloverTally> runMonthlyRollover(RecordDb &subscribers, Money monthlyFee, const Actor &actor,
                                         const Progress &progress)
{
    Result<FeeTables> tables = readFeeTables(subscribers);
    if (!tables)
        return tables.status();
    const FeeBook book(std::move(*tables), monthlyFee);
    RecordDb::Transaction transaction(subscribers);
    if (!transaction.status())
        return transaction.status();
    RolloverTally tally;
    Money charged;
    RunPostings postings(subscribers);
    const int total = subscribers.recordCount();
    for (subscribers.first(); !subscribers.atEnd(); subscribers.skip()) {
        if (!goOn(progress, subscribers.recNo() - 1, total))
            return cancelledByOperator();
        Result<SubscriberRecord> before = readRolloverFields(subscribers);
        if (!before)
            return before.status();
        const qint64 household = subscribers.currentOrigin().record;
        const auto dues = [&](const QDate &reference, int months) { return book.monthlyDues(household, reference, months); };
        const RolloverChange change = rolloverChange(*before, isSystemRecord(subscribers, *before), dues, actor.now);
        const FieldValues changed = rolloverWrites(*before, change.after);
        if (change.outcome == RolloverOutcome::Charged) {
            const Money charge = change.after.arrears - before->arrears;
            // The months the run counted, not charge ÷ fee: the dues may differ month by month.
            const int months = int(change.dues.size());
            if (!change.after.arrears.isStorable())
                return chargeBeyondTheField(subscribers, months, change.after.arrears);
            ++tally.charged;
            charged += charge;
            before->name = subscribers.text(sub::Name);
            before->userNumber = subscribers.text(sub::UserNumber);
            JournalEntry entry = householdEntry(JournalKind::RolloverCharge, subscribers, *before, change.after, actor);
            entry.amount = charge;
            entry.months = months;
            entry.detail = duesText(change.dues);
            if (Status s = postings.post(changed, std::move(entry)); !s)
                return s;
            continue;
        }
        if (change.outcome == RolloverOutcome::NoReferenceDate)
            ++tally.noReferenceDate;
        if (!changed.empty()) {
            if (Status s = subscribers.modify(changed); !s)
                return s;
        }
    }
    if (Status s = postings.finish(actionEntry(JournalKind::RolloverRun, actor,
                                               QStringLiteral("结转%1户，共计%2元").arg(tally.charged).arg(moneyText(charged)),
                                               charged));
        !s)
        return s;
    if (Status s = transaction.commit(); !s)
        return s;
    return tally;
}

QString rolloverMessage(const RolloverTally &tally)
{
    QString text = tally.charged > 0 ? kRolloverDone : kRolloverNoneCharged;
    if (tally.noReferenceDate > 0)
        text += QStringLiteral("\n另有%1户的收视结止和结转日期都是空的，没有结转，请补填收视结止（随后列出这些用户）")
                    .arg(tally.noReferenceDate);
    return text;
}

QString rolloverFailedMessage(const Status &why)
{
    return QStringLiteral("月租结转没有完成，所有用户的欠费和结转日期保持原样(%1)").arg(why.message());
}

Status writeNoReferenceDateList(RecordDb &subscribers, const QString &listPath, const QDateTime &now)
{
    // The rule itself decides, so the list holds exactly the households the run passed over.
    const auto passedOver = [&now](const RecordDb &db) {
        const Result<SubscriberRecord> record = readRolloverFields(db);
        return record && rolloverChange(*record, isSystemRecord(db, *record), Money(), now).outcome
                             == RolloverOutcome::NoReferenceDate;
    };
    return subscribers.copyTo(listPath, now, passedOver, subscriberListFields());
}

} // namespace vendrel
