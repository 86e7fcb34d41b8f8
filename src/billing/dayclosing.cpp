#include "billing/dayclosing.h"

#include "common/textconv.h"
#include "storage/paymethods.h"
#include "storage/recorddb.h"

#include <algorithm>
#include <limits>

namespace vendrel {

namespace {

void addTo(std::vector<ClosingLine> &lines, const QString &label, Money amount)
{
    auto it = std::find_if(lines.begin(), lines.end(), [&](const ClosingLine &l) { return l.label == label; });
    // insert returns the position of the new line; the old iterator may no longer be valid once
    // the vector has grown.
    if (it == lines.end())
        it = lines.insert(lines.end(), ClosingLine{.label = label});
    ++it->count;
    it->amount += amount;
}

} // namespace

bool isCounterKind(JournalKind kind)
{
    return isPaymentKind(kind) || kind == JournalKind::Undo || kind == JournalKind::Reversal;
}

namespace {

// Money this office's counter took or gave back: entries that came in with
// another office's data were counted there.
bool takenHere(const JournalEntry &e)
{
    return isCounterKind(e.kind) && e.origin.isEmpty();
}

// The day's figures by method over entries, cash first even when it took nothing.
std::vector<MethodLine> methodLines(const std::vector<JournalEntry> &entries, const std::map<QString, Money> &statements)
{
    std::map<QString, MethodLine> others;
    MethodLine cash{.method = kCashMethod};
    for (const JournalEntry &e : entries) {
        if (!takenHere(e))
            continue;
        MethodLine &line = e.source.isCash() ? cash : others[e.source.method];
        line.method = e.source.method;
        ++line.count;
        line.expected += e.amount;
    }
    for (const auto &[method, total] : statements)
        if (method != kCashMethod) {
            others[method].method = method;
            others[method].statement = total;
        }
    std::vector<MethodLine> lines{cash};
    for (const auto &[method, line] : others)
        lines.push_back(line);
    return lines;
}

} // namespace

std::vector<MethodLine> totalsByMethod(const std::vector<JournalEntry> &entries)
{
    return methodLines(entries, {});
}

QString methodTotalsText(const std::vector<MethodLine> &lines)
{
    QStringList parts;
    for (const MethodLine &l : lines)
        parts << QStringLiteral("%1 %2笔 %3元").arg(l.method).arg(l.count).arg(moneyText(l.expected));
    return parts.join(QStringLiteral("；"));
}

Result<DayReport> dayReport(const RecordDb &db, const QDate &day)
{
    const Result<std::vector<JournalEntry>> all = journalOfDay(db, day);
    if (!all)
        return all.status();
    const Result<std::map<QString, Money>> statements = statementTotals(db, day);
    if (!statements)
        return statements.status();
    DayReport report;
    report.day = day;
    for (const JournalEntry &e : *all)
        if (e.kind == JournalKind::DayClosing && e.origin.isEmpty())
            report.closing = e;
    const qint64 closedUpTo = report.closing ? report.closing->id : std::numeric_limits<qint64>::max();
    for (const JournalEntry &e : *all) {
        if (!takenHere(e))
            continue;
        if (e.id > closedUpTo) {
            ++report.countAfterClosing;
            report.amountAfterClosing += e.amount;
            continue;
        }
        report.entries.push_back(e);
        addTo(report.byKind, entryKindText(e), e.amount);
        addTo(report.byRole, e.role, e.amount);
        if (e.source.isCash())
            report.expectedCash += e.amount;
        if (e.receipt > 0)
            ++report.receipts;
    }
    report.byMethod = methodLines(*all, *statements);
    return report;
}

Result<Money> typedAmount(const QString &text, const QString &caption)
{
    Money amount;
    const AmountProblem problem = parseMoney(text, amount);
    if (problem != AmountProblem::None)
        return Status::error(StatusCode::RefusedInput, amountProblemText(problem, caption, text));
    return amount;
}

Result<Money> countedCash(const QString &text)
{
    return typedAmount(text, QStringLiteral("实点现金"));
}

QString methodClosingText(const MethodLine &line)
{
    QString text = QStringLiteral("%1 %2 笔 应收 %3 元，").arg(line.method).arg(line.count).arg(moneyText(line.expected));
    if (!line.statement)
        return text + QStringLiteral("对账单未填");
    return text + QStringLiteral("对账单 %1 元，差额 %2 元").arg(moneyText(*line.statement), moneyText(*line.statement - line.expected));
}

QString closingText(Money expected, Money counted, int receipts)
{
    return QStringLiteral("应收现金 %1 元，实点 %2 元，差额 %3 元，收据 %4 张")
        .arg(moneyText(expected), moneyText(counted), moneyText(counted - expected))
        .arg(receipts);
}

Result<JournalEntry> closeDay(RecordDb &db, const QDate &day, Money counted, const Actor &actor,
                              const std::map<QString, Money> &statements)
{
    if (day > actor.now.date())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("%1还没有到，不能日结").arg(dateText(day)));
    const Result<std::vector<JournalEntry>> all = journalOfDay(db, day);
    if (!all)
        return all.status();
    int receipts = 0;
    for (const JournalEntry &e : *all)
        if (takenHere(e))
            receipts += e.receipt > 0 ? 1 : 0;
    const std::vector<MethodLine> lines = methodLines(*all, statements);
    // The entry belongs to the day it closes, whenever it is written; a later day says when.
    QString text = closingText(lines.front().expected, counted, receipts);
    for (size_t i = 1; i < lines.size(); ++i)
        text += QStringLiteral("；") + methodClosingText(lines[i]);
    if (day != actor.now.date())
        text += QStringLiteral("（%1补做）").arg(dateText(actor.now.date()));
    JournalEntry entry = actionEntry(JournalKind::DayClosing, {actor.role, QDateTime(day, actor.now.time())}, text, counted);
    if (Status s = appendJournal(db, entry); !s)
        return s;
    return entry;
}

} // namespace vendrel
