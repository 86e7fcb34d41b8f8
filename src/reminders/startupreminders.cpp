/*
 * Picks the subscribers to bring up at start: those in arrears are copied to a list file, those
 * with a reminder near today are gathered as text. Each job scans the records once and leaves the
 * choice to a small test, inArrearsList or reminderDue. A failed scan returns its error instead of
 * a partial result.
 */
#include "reminders/startupreminders.h"

#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"

namespace vendrel {

namespace {

// Days from today to the reminder, both ends included: on the 10th, reminders from the 8th to the
// 17th are due.
constexpr int kDueFromDay = -2;
constexpr int kDueToDay = 7;

} // namespace

bool startupRemindersRun(int recordCount, Money arrearsThreshold)
{
    // With a threshold of zero, subscribers who owe nothing would pass the test in inArrearsList.
    return recordCount > 1 && arrearsThreshold > Money();
}

QStringList arrearsListFields()
{
    return subscriberFieldNames({sub::UserNumber, sub::Name, sub::Phone, sub::Arrears, sub::PaidUntil, sub::Remarks});
}

bool inArrearsList(const QString &name, Money arrears, Money arrearsThreshold)
{
    return !name.isEmpty() && arrears >= arrearsThreshold;
}

Status buildArrearsList(RecordDb &subscribers, Money arrearsThreshold, const QString &listPath,
                        const QDateTime &now)
{
    std::vector<int> positions;
    const Status read = subscribers.scan({sub::Name, sub::Arrears}, [&](const RecordDb::ScanRow &row) {
        // Columns are numbered in the order of the field list above, so the two must change
        // together.
        if (inArrearsList(row.text(0), Money::fromStored(row.number(1)), arrearsThreshold))
            positions.push_back(row.recNo());
        return true;
    });
    if (!read)
        return read;
    return subscribers.copyPositionsTo(listPath, now, positions, arrearsListFields());
}

bool reminderDue(const QDateTime &reminder, const QDate &today)
{
    if (isEmptyDate(reminder) || !reminder.isValid())
        return false;
    // Counts calendar days; the reminder's time of day plays no part.
    const qint64 days = today.daysTo(reminder.date());
    return days >= kDueFromDay && days <= kDueToDay;
}

QString reminderLine(const QString &name, const QDateTime &reminder, const QString &userNumber)
{
    return QStringLiteral("  ") + name + dateText(reminder) +
           QStringLiteral("与你有个约定，请查找该户备忘录,用户编号:") + userNumber + QStringLiteral("\r\n");
}

Result<QString> dueReminders(RecordDb &subscribers, const QDate &today)
{
    QString lines;
    // A record that could not be read may have hidden a reminder: then the error.
    const Status read = subscribers.scan({sub::ReminderDate, sub::Name, sub::UserNumber}, [&](const RecordDb::ScanRow &row) {
        const QDateTime reminder = row.date(0);
        if (reminderDue(reminder, today))
            lines += reminderLine(row.text(1), reminder, row.text(2));
        return true;
    });
    if (!read)
        return read;
    return lines;
}

} // namespace vendrel
