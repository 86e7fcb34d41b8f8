/*
 * Books a household's arrears as paid in full. settlementPosting works out the new record without
 * touching the database; settle adds the next receipt number and writes it through writePosting,
 * inside the transaction the run opened when it was constructed. Check status before the first
 * settle, and call commit after the last.
 */
#include "billing/settlement.h"

#include "billing/months.h"
#include "billing/paymentlog.h"

namespace vendrel {

QDateTime settledPaidUntil(const SubscriberRecord &record, Money monthlyFee)
{
    return movedByMonths(record.paidUntil, monthsPaidFor(record.arrears, monthlyFee));
}

Posting settlementPosting(const SubscriberRecord &before, Money monthlyFee, const QDateTime &now,
                          const QString &role)
{
    Posting posting{.record = before,
                    .logEntry = cashPaymentEntry(now.date(), before.arrears, role),
                    .amount = before.arrears,
                    .kind = JournalKind::Settlement,
                    .months = monthsPaidFor(before.arrears, monthlyFee)};
    SubscriberRecord &after = posting.record;
    // Arrears of 70 at 20 a month move the date by 3 whole months, yet all 70 are cleared and
    // counted in the year's total.
    after.paidUntil = movedByMonths(before.paidUntil, posting.months);
    after.arrears = Money();
    after.yearTotal = before.yearTotal + before.arrears;
    after.paymentDate = now;
    after.handler = role;
    return posting;
}

SettlementRun::SettlementRun(RecordDb &db, Money monthlyFee, Actor actor, ReceiptNumbers &numbers)
    : m_db(db), m_transaction(db), m_monthlyFee(monthlyFee), m_actor(std::move(actor)), m_numbers(numbers)
{
}

Result<JournalEntry> SettlementRun::settle(const SubscriberRecord &before)
{
    return settle(before, m_monthlyFee);
}

Result<JournalEntry> SettlementRun::settle(const SubscriberRecord &before, Money monthlyDue)
{
    Posting posting = settlementPosting(before, monthlyDue, m_actor.now, m_actor.role);
    // The entry written below puts this number in the journal, so the next household gets a new
    // one although issued waits for commit.
    const Result<qint64> number = m_numbers.next(m_db);
    if (!number)
        return number.status();
    posting.receipt = *number;
    Result<JournalEntry> entry = writePosting(m_db, before, posting, m_actor);
    if (entry)
        m_lastReceipt = posting.receipt;
    return entry;
}

Status SettlementRun::commit()
{
    // Noting the highest number is enough for the whole run; 0 means nothing was settled.
    if (m_lastReceipt > 0)
        (void)m_numbers.issued(m_lastReceipt); // the journal keeps them too, once committed
    return m_transaction.commit();
}

} // namespace vendrel
