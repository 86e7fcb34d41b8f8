#pragma once
// What the program brings up at start: the arrears list, the subscribers whose
// arrears have reached the reminder threshold, and the reminder check, the
// subscribers whose notebook reminder date is near.

#include "common/money.h"
#include "common/result.h"
#include "storage/recorddb.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vendrel {

// The start-up reminders run when the database holds subscribers (the system
// record is record 1) and a threshold is set.
bool startupRemindersRun(int recordCount, Money arrearsThreshold);

// The stored names of the arrears list's fields, in their order.
QStringList arrearsListFields();
// A subscriber (a record with a name) whose arrears reach the threshold.
bool inArrearsList(const QString &name, Money arrears, Money arrearsThreshold);
// Writes the arrears list at listPath, in record order, replacing any earlier list.
// The cursor stays where it was.
Status buildArrearsList(RecordDb &subscribers, Money arrearsThreshold, const QString &listPath,
                        const QDateTime &now);

// A reminder date from two days ago to seven days ahead, counted in calendar days,
// is due; the empty date never is.
bool reminderDue(const QDateTime &reminder, const QDate &today);
// The detail box's line for a due reminder; name and date run together.
QString reminderLine(const QString &name, const QDateTime &reminder, const QString &userNumber);
// The lines of every due reminder, in record order, the system record included;
// empty when none is due. The cursor stays where it was.
Result<QString> dueReminders(RecordDb &subscribers, const QDate &today);

} // namespace vendrel
