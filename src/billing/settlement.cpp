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
    Posting posting{before, cashPaymentEntry(now.date(), before.arrears, role), before.arrears};
    SubscriberRecord &after = posting.record;
    after.paidUntil = settledPaidUntil(before, monthlyFee);
    after.arrears = Money();
    after.yearTotal = before.yearTotal + before.arrears;
    after.paymentDate = now;
    after.handler = role;
    return posting;
}

SettlementRun::SettlementRun(RecordDb &db, Money monthlyFee, const QString &role, const QDateTime &now)
    : m_db(db), m_transaction(db), m_monthlyFee(monthlyFee), m_role(role), m_now(now)
{
}

Status SettlementRun::settle(const SubscriberRecord &before)
{
    return writePosting(m_db, before, settlementPosting(before, m_monthlyFee, m_now, m_role));
}

} // namespace vendrel
