/*
 * Sums the journal's entries from 1 January to today by payment method, and lays those sums out as
 * text that the ledger command appends.
 */
#include "reports/methodledger.h"

#include "common/textconv.h"
#include "storage/journal.h"

namespace vendrel {

Result<std::vector<MethodLine>> yearMethodLines(const RecordDb &subscribers, const QDate &today)
{
    const Result<std::vector<JournalEntry>> entries = journalBetween(subscribers, QDate(today.year(), 1, 1), today);
    if (!entries)
        return entries.status();
    std::vector<MethodLine> lines = totalsByMethod(*entries);
    // A lone line is dropped; methodLinesText then gives an empty text, so the ledger gains no
    // section.
    if (lines.size() == 1)
        lines.clear();
    return lines;
}

QString methodLinesText(const std::vector<MethodLine> &lines)
{
    if (lines.empty())
        return {};
    QString text = QStringLiteral("\r\n\r\n本年按收款方式:");
    for (const MethodLine &line : lines)
        text += QStringLiteral("\r\n%1: %2笔，%3元").arg(line.method).arg(line.count).arg(moneyText(line.expected));
    return text;
}

} // namespace vendrel
