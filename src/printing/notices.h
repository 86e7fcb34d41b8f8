#pragma once
// Collection notices: a letter asking a household to come and pay its arrears,
// two copies per household, laid out as plain text for the detail box and printed
// from there. 一户 writes them for the current subscriber; 多户 for twenty records
// to a page, page by page.

#include "common/money.h"
#include "common/result.h"

#include <QDate>
#include <QList>
#include <QString>

namespace vendrel {

class RecordDb;

// The spacing of one copy: line ends before the title, blanks after "送达：" and
// blanks before the date at the foot.
struct NoticeSpacing {
    int lineEnds;
    int deliveredBlanks;
    int dateBlanks;
};

// Which copies a command writes.
enum class NoticeRun {
    OneHousehold, // 一户
    FirstPage,    // 多户
    LaterPage,    // "下 一 页"
};

// The first and the second copy's spacing for run.
NoticeSpacing firstCopySpacing(NoticeRun run);
NoticeSpacing secondCopySpacing(NoticeRun run);

// One copy, with no line end after the date at its foot; the arrears in the form
// of a stored amount (25, 12.5).
QString noticeCopy(const QString &name, Money arrears, const QDate &today, const NoticeSpacing &spacing);

// Notice copies one after the other, and where each copy begins in the text.
struct NoticeText {
    QString text;
    QList<int> copyStarts;

    void append(const QString &copy);
};

// Appends both copies for the record db is on.
void appendNotices(NoticeText &notices, const RecordDb &db, const QDate &today, NoticeRun run);

// 一户: both copies for the household db is on; none when db is on no household
// (past its end, or on the system record). The read error when it cannot be read.
Result<NoticeText> householdNotices(const RecordDb &db, const QDate &today);

// Records on page n of the 多户 run: n × 20 + 1 to (n + 1) × 20, the system record
// counted.
constexpr int kNoticeRecordsPerPage = 20;

// Both copies for every record of page (0: the first page, which leaves out the
// system record) in record order. Nothing past the last record. The cursor is
// back where it was; the read error when a record cannot be read.
Result<NoticeText> noticesPage(RecordDb &subscribers, int page, const QDate &today);

} // namespace vendrel
