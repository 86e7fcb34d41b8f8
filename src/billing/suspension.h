#pragma once
// Suspending and reopening a household. Suspension is the text 报停 anywhere in
// the remarks: suspending replaces the remarks by "于<date>报停", reopening by
// "于<date>开通" and restarts charging from that date (转).

#include "billing/journal.h"
#include "common/result.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

#include <QDate>
#include <QString>

namespace vendrel {

enum class SuspensionJob { Suspend, Reopen };

bool isSuspended(const QString &remarks);

inline const QString kAlreadySuspendedPrefix = QStringLiteral("此户已");
inline const QString kNotSuspended = QStringLiteral("此户并未报停无需重新开通");

// Whether the job may start on the record db is on: a subscriber (not the system
// record, not past the end), not yet suspended to suspend, suspended to reopen.
// The refusal carries the operator's message.
Status checkSuspensionStart(const RecordDb &db, SuspensionJob job);

// The tests Enter makes in the date boxes; a text that is no number fails them.
bool yearAccepted(const QString &text);  // after 1900
bool monthAccepted(const QString &text); // 1 to 12
bool dayAccepted(const QString &text);   // 1 to 31

enum class DateBox { Year, Month, Day };

// The date of the three boxes, each number cut toward zero. A box failing its
// test, or a day its month lacks, is refused with a message naming the box.
struct EnteredDate {
    QDate date;
    Status refusal;
    DateBox box = DateBox::Day;
};
EnteredDate enteredDate(const QString &year, const QString &month, const QString &day);

// One record after suspending or reopening on date.
SubscriberRecord suspensionChange(const SubscriberRecord &record, SuspensionJob job, const QDate &date);

// Writes the change into the record db is on, with its journal entry.
Status applySuspension(RecordDb &db, SuspensionJob job, const QDate &date, const Actor &actor);

QString suspensionFailedMessage(SuspensionJob job, const Status &why);

} // namespace vendrel
