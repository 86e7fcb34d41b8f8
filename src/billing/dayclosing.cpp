#include "billing/dayclosing.h"

#include "common/textconv.h"
#include "storage/recorddb.h"

#include <algorithm>
#include <limits>

namespace vendrel {

namespace {

void addTo(std::vector<ClosingLine> &lines, const QString &label, Money amount)
{
    auto it = std::find_if(lines.begin(), lines.end(), [&](const ClosingLine &l) { return l.label == label; });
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

} // namespace

Result<DayReport> dayReport(const RecordDb &db, const QDate &day)
{
    const Result<std::vector<JournalEntry>> all = journalOfDay(db, day);
    if (!all)
        return all.status();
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
        addTo(report.byKind, journalKindText(e.kind), e.amount);
        addTo(report.byRole, e.role, e.amount);
        report.expectedCash += e.amount;
        if (e.receipt > 0)
            ++report.receipts;
    }
    return report;
}

Result<Money> countedCash(const QString &text)
{
    Money counted;
    const AmountProblem problem = parseMoney(text, counted);
    if (problem != AmountProblem::None)
        return Status::error(StatusCode::RefusedInput, amountProblemText(problem, QStringLiteral("实点现金"), text));
    return counted;
}

QString closingText(Money expected, Money counted, int receipts)
{
    return QStringLiteral("应收现金 %1 元，实点 %2 元，差额 %3 元，收据 %4 张")
        .arg(moneyText(expected), moneyText(counted), moneyText(counted - expected))
        .arg(receipts);
}

Result<JournalEntry> closeDay(RecordDb &db, const QDate &day, Money counted, const Actor &actor)
{
    if (day > actor.now.date())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("%1还没有到，不能日结").arg(dateText(day)));
    const Result<std::vector<JournalEntry>> all = journalOfDay(db, day);
    if (!all)
        return all.status();
    Money expected;
    int receipts = 0;
    for (const JournalEntry &e : *all)
        if (takenHere(e)) {
            expected += e.amount;
            receipts += e.receipt > 0 ? 1 : 0;
        }
    // The entry belongs to the day it closes, whenever it is written; a later day says when.
    QString text = closingText(expected, counted, receipts);
    if (day != actor.now.date())
        text += QStringLiteral("（%1补做）").arg(dateText(actor.now.date()));
    JournalEntry entry = actionEntry(JournalKind::DayClosing, {actor.role, QDateTime(day, actor.now.time())}, text, counted);
    if (Status s = appendJournal(db, entry); !s)
        return s;
    return entry;
}

} // namespace vendrel
