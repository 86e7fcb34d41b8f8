#pragma once
// Settling 多户 receipts: each household's arrears taken as a cash payment. The
// receipts show what the settlement writes, so both come from the same rule.

#include "billing/posting.h"
#include "billing/receiptnumbers.h"
#include "common/money.h"
#include "common/result.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

#include <QDateTime>
#include <QString>

namespace vendrel {

// Paid-until moved by the whole months record's arrears pay at monthlyFee.
QDateTime settledPaidUntil(const SubscriberRecord &record, Money monthlyFee);

// The record as a cash payment of its arrears leaves it: paid-until as above,
// arrears 0, the arrears added to this year's total, payment date now, handled
// by role, and a cash payment entry of the arrears.
Posting settlementPosting(const SubscriberRecord &before, Money monthlyFee, const QDateTime &now,
                          const QString &role);

// A settling run: every settlement in one transaction, committed only when the
// caller says so (after the receipts printed); left uncommitted, nothing lands.
// Each settlement is a receipt and takes the next receipt number.
class SettlementRun {
public:
    SettlementRun(RecordDb &db, Money monthlyFee, Actor actor, ReceiptNumbers &numbers);

    // Whether the transaction began; nothing is settled when it did not.
    const Status &status() const { return m_transaction.status(); }
    // Settles db's current record, read before as before, its months counted at
    // its monthly due (the run's fee where none is given); gives its journal
    // entry, with the receipt number.
    Result<JournalEntry> settle(const SubscriberRecord &before);
    Result<JournalEntry> settle(const SubscriberRecord &before, Money monthlyDue);
    // The numbers settled so far have been printed: they are given out whether or
    // not the commit lands.
    Status commit();

private:
    RecordDb &m_db;
    RecordDb::Transaction m_transaction;
    Money m_monthlyFee;
    Actor m_actor;
    ReceiptNumbers &m_numbers;
    qint64 m_lastReceipt = 0;
};

} // namespace vendrel
