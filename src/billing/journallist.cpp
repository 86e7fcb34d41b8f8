/*
 * Writes journal entries as records of a newly created list database, either on their own or as a
 * day report with summary lines after them. Both writers pass a fill callback to writeList, which
 * creates the file, opens it exclusively and runs the callback inside one transaction; an error
 * from the callback returns before the commit is reached. entryValues turns one entry into column
 * values, and its column numbers have to agree with the field order in journalListFields.
 */
#include "billing/journallist.h"

#include "storage/recorddb.h"

#include <functional>

#include <memory>

namespace vendrel {

namespace {

// Positions count from 1 in the order of journalListFields: Amount is 7 because
// kJournalAmountField stands seventh there. A field added or moved in one of the two places only
// would put values under the wrong heading.
enum Column : int { Number = 1, Time, Role, Kind, Name, UserNumber, Amount, Receipt, Method, Reference, Detail };

FieldList journalListFields()
{
    // The time column is exactly as wide as journalTimeText's pattern, 19 characters, so a longer
    // pattern needs a wider field.
    return {{QStringLiteral("序号"), FieldType::Int64, 8},
            {QStringLiteral("时间"), FieldType::Text, 19},
            {QStringLiteral("操作员"), FieldType::Text, 10},
            {QStringLiteral("类别"), FieldType::Text, 12},
            {QStringLiteral("用户名称"), FieldType::Text, 40},
            {QStringLiteral("用户编号"), FieldType::Text, 20},
            {kJournalAmountField, FieldType::Float, 8},
            {QStringLiteral("收据号"), FieldType::Text, 20},
            // Widths in GBK bytes: two a Chinese character.
            {QStringLiteral("收款方式"), FieldType::Text, 2 * kMaxMethodNameLength},
            {QStringLiteral("交易单号"), FieldType::Text, 2 * kMaxReferenceLength},
            {QStringLiteral("说明"), FieldType::Memo, 10}};
}

// Entries that came in with another office's data are shown apart from this office's own.
const QString kArrivedMark = QStringLiteral("【随导入的资料带来】");

// Columns that do not apply to an entry are left out of the values instead of being filled with a
// placeholder.
FieldValues entryValues(const JournalEntry &e)
{
    FieldValues values{{Number, e.id},
                       {Time, journalTimeText(e.time)},
                       {Role, e.role},
                       {Kind, entryKindText(e)},
                       {Name, e.name},
                       {UserNumber, e.userNumber},
                       {Amount, e.amount.stored()},
                       {Detail, e.origin.isEmpty() ? e.detail : kArrivedMark + e.detail}};
    // Numbers start above 0; an entry with 0 here gets no receipt value, so the list never shows a
    // receipt "0".
    if (e.receipt > 0)
        values.emplace_back(Receipt, QString::number(e.receipt));
    // The method is written for counter kinds only, and the reference just when there is one.
    if (isCounterKind(e.kind)) {
        values.emplace_back(Method, e.source.method);
        if (!e.source.reference.isEmpty())
            values.emplace_back(Reference, e.source.reference);
    }
    return values;
}

// Opens a new list at listPath and has fill write its records in one transaction.
Status writeList(const QString &listPath, const QDateTime &now, const std::function<Status(RecordDb &)> &fill)
{
    if (Status s = RecordDb::create(listPath, journalListFields(), now); !s)
        return s;
    Result<std::unique_ptr<RecordDb>> list = RecordDb::open(listPath, ShareMode::Exclusive, OpenCheck::Header); // written just now
    if (!list)
        return list.status();
    RecordDb::Transaction transaction(**list);
    if (!transaction.status())
        return transaction.status();
    // fill reports its first failure, and returning here skips the commit for the whole list.
    if (Status s = fill(**list); !s)
        return s;
    return transaction.commit();
}

} // namespace

QString journalTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Status writeJournalList(const QString &listPath, const std::vector<JournalEntry> &entries, const QDateTime &now)
{
    // Capturing entries by reference is sound because writeList calls the lambda before it returns
    // and does not keep it.
    return writeList(listPath, now, [&](RecordDb &list) {
        for (const JournalEntry &e : entries)
            if (Status s = list.add(entryValues(e)); !s)
                return s;
        return Status::ok();
    });
}

Status writeDayReportList(const QString &listPath, const DayReport &report, const QDateTime &now)
{
    return writeList(listPath, now, [&](RecordDb &list) {
        for (const JournalEntry &e : report.entries)
            if (Status s = list.add(entryValues(e)); !s)
                return s;
        // Sets Kind and Detail only. The figure is part of the text, as in "3笔 21.6元", and Amount
        // stays unset.
        const auto line = [&](const QString &kind, const QString &text) {
            return list.add({{Kind, kind}, {Detail, text}});
        };
        for (const ClosingLine &l : report.byKind)
            if (Status s = line(QStringLiteral("按类别"), QStringLiteral("%1 %2笔 %3元").arg(l.label).arg(l.count).arg(moneyText(l.amount))); !s)
                return s;
        for (const ClosingLine &l : report.byRole)
            if (Status s = line(QStringLiteral("按操作员"), QStringLiteral("%1 %2笔 %3元").arg(l.label).arg(l.count).arg(moneyText(l.amount))); !s)
                return s;
        // The methods give their expected sum here, where the two loops above give an amount.
        for (const MethodLine &l : report.byMethod)
            if (Status s = line(QStringLiteral("按收款方式"), QStringLiteral("%1 %2笔 %3元").arg(l.method).arg(l.count).arg(moneyText(l.expected))); !s)
                return s;
        QString closing = QStringLiteral("收据%1张，应收现金%2元").arg(report.receipts).arg(moneyText(report.expectedCash));
        // Only a day that has a closing gets this addition; otherwise the line ends with the
        // expected cash.
        if (report.closing)
            closing += QStringLiteral("；已日结：") + report.closing->detail;
        return line(QStringLiteral("日结"), closing);
    });
}

} // namespace vendrel
