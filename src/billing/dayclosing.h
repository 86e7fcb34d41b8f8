#pragma once
// The day's closing (日结): the money a day's journal says came in, by method,
// against the cash counted and the providers' statements. Receipts (cash, annual,
// settlement) count in; undos and reversals count out, in the method of the
// payment they take back, on the day they were made, so a day once closed never
// changes: a later reversal of one of its payments is in the later day.

#include "billing/journal.h"
#include "common/money.h"
#include "common/result.h"

#include <QDate>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace vendrel {

class RecordDb;

struct ClosingLine {
    QString label; // a kind or a role
    int count = 0;
    Money amount{};
    bool operator==(const ClosingLine &) const = default;
};

// One method's figures of a day: what the journal expects, and (cash aside) the
// provider's statement amount when one is known.
struct MethodLine {
    QString method;
    int count = 0;
    Money expected{};
    std::optional<Money> statement;
    bool operator==(const MethodLine &) const = default;
};

struct DayReport {
    QDate day;
    // Every receipt, undo and reversal of the day up to its last closing (the
    // whole day when it is not closed), in order.
    std::vector<JournalEntry> entries;
    std::vector<ClosingLine> byKind;
    std::vector<ClosingLine> byRole;
    int receipts = 0;
    Money expectedCash; // cash alone
    // Every method of the whole day (after a closing too: what closing again
    // would record), cash first, then the others by name; with the imported
    // statements' totals.
    std::vector<MethodLine> byMethod;
    // The day's last closing, when there is one; and what came in after it.
    std::optional<JournalEntry> closing;
    int countAfterClosing = 0;
    Money amountAfterClosing;
};

// Whether an entry of kind moves cash at the counter.
bool isCounterKind(JournalKind kind);

// The money of entries this office took, by method: cash first (even when it
// took nothing), then the others by name.
std::vector<MethodLine> totalsByMethod(const std::vector<JournalEntry> &entries);
// "现金 3笔 90元；微信 2笔 60元"
QString methodTotalsText(const std::vector<MethodLine> &lines);

// The report of day from db's journal.
Result<DayReport> dayReport(const RecordDb &db, const QDate &day);

// The cash counted, as typed in its box: whole fen, two decimals at most.
Result<Money> countedCash(const QString &text);

// The amount of a statement, as typed in its box (named caption in a refusal).
Result<Money> typedAmount(const QString &text, const QString &caption);

// Closes the report's day: a journal entry with the counted cash and the
// difference, and for every other method of the day its expected total and
// count, the statement amount given in statements (by method) and the
// difference. The entries after an earlier closing of that day are closed with it.
Result<JournalEntry> closeDay(RecordDb &db, const QDate &day, Money counted, const Actor &actor,
                              const std::map<QString, Money> &statements = {});

// "应收现金 120.5 元，实点 120 元，差额 -0.5 元，收据 3 张"
QString closingText(Money expected, Money counted, int receipts);
// "微信 2 笔 应收 50 元，对账单 50 元，差额 0 元" (no statement: "对账单未填")
QString methodClosingText(const MethodLine &line);

} // namespace vendrel
