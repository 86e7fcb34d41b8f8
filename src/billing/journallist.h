#pragma once
// Journal entries as a list file (xdqd.kvf), for the table window: it shows them
// with its total row, prints them on the print grid and saves them as a spreadsheet
// like every other list.

#include "billing/dayclosing.h"
#include "common/result.h"
#include "storage/journal.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace vendrel {

// The amount field of a journal list; the table window totals it, the list having
// no arrears.
inline const QString kJournalAmountField = QStringLiteral("金额");

// Writes entries, one record each, into a new list at listPath.
Status writeJournalList(const QString &listPath, const std::vector<JournalEntry> &entries, const QDateTime &now);

// The day's report as a list: its entries, then a line for each total by kind and
// by operator, the receipts and the expected cash, whose amounts stand in the
// words column so that the total row still adds up the entries alone.
Status writeDayReportList(const QString &listPath, const DayReport &report, const QDateTime &now);

// How the windows show one entry's time: "2009-05-20 10:15:30".
QString journalTimeText(const QDateTime &time);

} // namespace vendrel
