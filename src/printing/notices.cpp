/*
 * Builds collection notices as CRLF text from the subscriber records, either for the current
 * record or for a page of records. Both routes go through appendNotices(), which writes two copies
 * that differ only in their spacing, and NoticeText notes where each copy starts. Reads are
 * checked once at the end, so a failed read discards the text built so far.
 */
#include "printing/notices.h"

#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

namespace vendrel {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

} // namespace

NoticeSpacing firstCopySpacing(NoticeRun run)
{
    switch (run) {
    case NoticeRun::OneHousehold:
        return {3, 12, 31};
    case NoticeRun::FirstPage:
        return {8, 13, 32};
    case NoticeRun::LaterPage:
        return {8, 23, 32};
    }
    // Reached only by a value outside the enumerators; it gets the first page's spacing.
    return {8, 13, 32};
}

NoticeSpacing secondCopySpacing(NoticeRun run)
{
    switch (run) {
    case NoticeRun::OneHousehold:
        return {8, 12, 32};
    case NoticeRun::FirstPage:
        return {8, 13, 32};
    case NoticeRun::LaterPage:
        return {8, 14, 32};
    }
    return {8, 13, 32};
}

QString noticeCopy(const QString &name, Money arrears, const QDate &today, const NoticeSpacing &spacing)
{
    const QString date = dateText(today);
    // These line ends also close the date line of the copy before, which has none of its own. In a
    // second copy, 8 of them end that line and leave 7 blank ones.
    QString copy = kCrLf.repeated(spacing.lineEnds);
    copy += blanks(18) + QStringLiteral("催收通知") + kCrLf;
    copy += blanks(24) + QStringLiteral("催字(") + blanks(5) + QStringLiteral(")号") + kCrLf.repeated(3);
    copy += blanks(9) + name + QStringLiteral("同志：") + kCrLf;
    copy += QStringLiteral("    您截至") + date + QStringLiteral("止，已欠费") + moneyText(arrears)
            + QStringLiteral("元。") + kCrLf;
    copy += QStringLiteral("    请接到通知后速来办理缴费手续。") + kCrLf;
    copy += QStringLiteral("    我们的工作离不开您的支持，我们") + kCrLf;
    copy += QStringLiteral("    期盼着和您的再次合作，谢谢！") + kCrLf.repeated(5);
    copy += QStringLiteral("    送达：") + blanks(spacing.deliveredBlanks) + QStringLiteral("(签收)")
            + kCrLf.repeated(3);
    copy += blanks(36) + QStringLiteral("（公章）") + kCrLf;
    copy += blanks(spacing.dateBlanks) + date;
    return copy;
}

void NoticeText::append(const QString &copy)
{
    // The offset is taken before the text grows and counts UTF-16 units: the first copy starts at
    // 0, the second at the first one's length.
    copyStarts << int(text.size());
    text += copy;
}

void appendNotices(NoticeText &notices, const RecordDb &db, const QDate &today, NoticeRun run)
{
    const QString name = db.text(sub::Name);
    const Money arrears = storedAmount(db, sub::Arrears);
    notices.append(noticeCopy(name, arrears, today, firstCopySpacing(run)));
    notices.append(noticeCopy(name, arrears, today, secondCopySpacing(run)));
}

Result<NoticeText> householdNotices(const RecordDb &db, const QDate &today)
{
    NoticeText notices;
    if (!db.atEnd() && !db.text(sub::Name).isEmpty())
        appendNotices(notices, db, today, NoticeRun::OneHousehold);
    // Asked after the name and amount were read, so it covers those reads too.
    if (const Status &read = db.readStatus(); !read)
        return read;
    return notices;
}

Result<NoticeText> noticesPage(RecordDb &subscribers, int page, const QDate &today)
{
    const int saved = subscribers.recNo();
    // Computed in 64 bits so that a large page number cannot overflow. Page 0 covers records 1 to
    // 20 and page 1 records 21 to 40; a negative page gives first below 1 and yields no notices.
    const qint64 first = qint64(page) * kNoticeRecordsPerPage + 1;
    const qint64 last = first + kNoticeRecordsPerPage - 1;
    const NoticeRun run = page == 0 ? NoticeRun::FirstPage : NoticeRun::LaterPage;
    NoticeText notices;
    if (first >= 1 && first <= subscribers.recordCount()) {
        subscribers.go(int(first));
        // Only an empty name marks the record to leave out; a first record with a name gets its
        // notices.
        if (page == 0 && subscribers.text(sub::Name).isEmpty())
            subscribers.skip(); // the system record
        for (; !subscribers.atEnd() && subscribers.recNo() <= last; subscribers.skip())
            appendNotices(notices, subscribers, today, run);
    }
    // Copied before the cursor moves back, so the result reflects the reads of this page. The
    // cursor is restored on failure as well.
    const Status read = subscribers.readStatus();
    subscribers.go(saved);
    if (!read)
        return read;
    return notices;
}

} // namespace vendrel
