#include "reminders/startupreminders.h"

#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"

namespace vendrel {

namespace {

constexpr int kDueFromDay = -2;
constexpr int kDueToDay = 7;

} // namespace

bool startupRemindersRun(int recordCount, Money arrearsThreshold)
{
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
    return subscribers.copyTo(listPath, now,
                              [arrearsThreshold](const RecordDb &db) {
                                  return inArrearsList(db.text(sub::Name), storedAmount(db, sub::Arrears),
                                                       arrearsThreshold);
                              },
                              arrearsListFields());
}

bool reminderDue(const QDateTime &reminder, const QDate &today)
{
    if (isEmptyDate(reminder) || !reminder.isValid())
        return false;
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
    for (subscribers.first(); !subscribers.atEnd(); subscribers.skip()) {
        const QDateTime reminder = subscribers.date(sub::ReminderDate);
        if (reminderDue(reminder, today))
            lines += reminderLine(subscribers.text(sub::Name), reminder, subscribers.text(sub::UserNumber));
    }
    // A record that could not be read may have hidden a reminder.
    if (const Status &read = subscribers.readStatus(); !read)
        return read;
    return lines;
}

} // namespace vendrel
