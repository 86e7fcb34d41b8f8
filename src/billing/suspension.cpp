/*
 * Checks, works out and writes a household's suspension or reopening in separate steps. The start
 * check looks at the current record, the three date boxes become one valid date, a pure function
 * derives the changed record, and the last step writes the differing fields with a journal entry
 * in one transaction. That step does not repeat the suspended-or-not test, so the start check has
 * to come before it, with the database on the same record.
 */
#include "billing/suspension.h"

#include "common/textconv.h"
#include "storage/layouts.h"

#include <cmath>

namespace vendrel {

namespace {

constexpr double kTolerance = 1e-7;

// A box's number; std::nullopt for an empty box or a text that is no number.
std::optional<double> boxNumber(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return parseNumber(text);
}

// The range is half open, with the upper bound one past the last whole number. For months (1, 13),
// 12.9 passes and is later cut to 12, while 13 gives a difference of 0 and fails.
bool inRange(const QString &text, double low, double high)
{
    const std::optional<double> n = boxNumber(text);
    return n && low - kTolerance <= *n && *n - high < -kTolerance;
}

// Record 1 is the system record; past the end there is no household.
Status requireSubscriber(const RecordDb &db)
{
    if (db.recNo() < 2 || db.atEnd())
        return Status::error(StatusCode::NotFound, QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定用户"));
    return {};
}

} // namespace

bool isSuspended(const QString &remarks)
{
    return containsText(remarks, kSuspendedMark);
}

Status checkSuspensionStart(const RecordDb &db, SuspensionJob job)
{
    if (Status s = requireSubscriber(db); !s)
        return s;
    const QString remarks = db.text(sub::Remarks);
    // The read status is looked at before the remarks are judged, so a failed read is reported as
    // such and not taken for a household that is not suspended.
    if (const Status &read = db.readStatus(); !read)
        return read;
    if (job == SuspensionJob::Suspend && isSuspended(remarks))
        return Status::error(StatusCode::RefusedInput, kAlreadySuspendedPrefix + remarks);
    if (job == SuspensionJob::Reopen && !isSuspended(remarks))
        return Status::error(StatusCode::RefusedInput, kNotSuspended);
    return {};
}

bool yearAccepted(const QString &text)
{
    const std::optional<double> n = boxNumber(text);
    return n && *n - 1900 > kTolerance;
}

bool monthAccepted(const QString &text)
{
    return inRange(text, 1, 13);
}

bool dayAccepted(const QString &text)
{
    return inRange(text, 1, 32);
}

EnteredDate enteredDate(const QString &year, const QString &month, const QString &day)
{
    const auto refuse = [](DateBox box, const QString &message) {
        return EnteredDate{{}, Status::error(StatusCode::RefusedInput, message), box};
    };
    // The upper limit of 9999 is tested only here, not in yearAccepted. The boxes can be
    // dereferenced because a box without a number has already failed its test.
    if (!yearAccepted(year) || *boxNumber(year) >= 10000)
        return refuse(DateBox::Year, QStringLiteral("年份不对，请在年的框中填1901到9999之间的年份"));
    if (!monthAccepted(month))
        return refuse(DateBox::Month, QStringLiteral("月份不对，请在月的框中填1到12"));
    if (!dayAccepted(day))
        return refuse(DateBox::Day, QStringLiteral("日期不对，请在日的框中填1到31"));
    const int y = int(std::trunc(*boxNumber(year)));
    const int m = int(std::trunc(*boxNumber(month)));
    const int d = int(std::trunc(*boxNumber(day)));
    // Each part can be in range and still name no day: 2023, 2, 30 passes the three tests but is
    // refused here, and the day box is the one named.
    const QDate date(y, m, d);
    if (!date.isValid())
        return refuse(DateBox::Day, QStringLiteral("%1年%2月没有%3日，请重新填写日").arg(y).arg(m).arg(d));
    return {date, {}, DateBox::Day};
}

SubscriberRecord suspensionChange(const SubscriberRecord &record, SuspensionJob job, const QDate &date)
{
    SubscriberRecord after = record;
    if (job == SuspensionJob::Suspend) {
        after.remarks = QStringLiteral("于") + dateText(date) + kSuspendedMark;
    } else {
        after.remarks = QStringLiteral("于") + dateText(date) + kReopenedMark;
        after.rollover = QDateTime(date, QTime(0, 0));
    }
    return after;
}

Status applySuspension(RecordDb &db, SuspensionJob job, const QDate &date, const Actor &actor)
{
    if (Status s = requireSubscriber(db); !s)
        return s;
    const Result<SubscriberRecord> before = readSubscriber(db);
    if (!before)
        return before.status();
    const SubscriberRecord after = suspensionChange(*before, job, date);
    // An identical result, such as reopening again on the same date with the same remarks, counts
    // as success and leaves no journal entry.
    const FieldValues changed = changedSubscriberValues(*before, after);
    if (changed.empty())
        return {};
    JournalEntry entry = householdEntry(job == SuspensionJob::Suspend ? JournalKind::Suspension : JournalKind::Reopening,
                                        db, *before, after, actor);
    entry.detail = after.remarks;
    RecordDb::Transaction transaction(db);
    if (!transaction.status())
        return transaction.status();
    // Record and journal entry share the transaction, so an early return from either step skips
    // the commit.
    if (Status s = db.modify(changed); !s)
        return s;
    if (Status s = appendJournal(db, entry); !s)
        return s;
    return transaction.commit();
}

QString suspensionFailedMessage(SuspensionJob job, const Status &why)
{
    return (job == SuspensionJob::Suspend ? QStringLiteral("报停没有成功，该户资料保持原样(%1)")
                                          : QStringLiteral("开通没有成功，该户资料保持原样(%1)"))
        .arg(why.message());
}

} // namespace vendrel
