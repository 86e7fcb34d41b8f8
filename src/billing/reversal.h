#pragma once
// Corrections by reversal (冲正): a cash, annual or settlement payment is taken back
// by a new posting that moves the household's paid-until, arrears and year total
// back by exactly that payment. Nothing is deleted: the payment log gains a line
// saying so and the journal a reversal entry pointing to the payment.

#include "billing/journal.h"
#include "common/result.h"
#include "storage/subscriber.h"

#include <QString>

namespace vendrel {

class RecordDb;

struct Reversal {
    JournalEntry entry;      // the reversal as the journal holds it
    SubscriberRecord record; // the household as the reversal leaves it
    qint64 receipt = 0;      // the number of the receipt taken back
};

// Reverses the journal's entry paymentId for reason, with db left on the
// household. Refused, with nothing written, when the entry is no payment, has been
// taken back already (by a reversal or an undo), its household is gone, or a later
// entry moved the household's paid-until (the message names that entry).
Result<Reversal> reversePayment(RecordDb &db, qint64 paymentId, const QString &reason, const Actor &actor);

// Only the administrator may reverse.
bool mayReverse(const QString &role);
inline const QString kReversalNotAllowed = QStringLiteral("只有管理员可以冲正");

} // namespace vendrel
