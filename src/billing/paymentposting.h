#pragma once
// The payment window's jobs on the office's current subscriber: a payment (the
// backup first, then the record change with its log entry in one transaction)
// and a collection visit. Errors carry the operator's message; nothing is written
// when one is returned.

#include "billing/payment.h"
#include "common/result.h"

namespace vendrel {

class Office;
struct Services;

// The current subscriber's record; the system record, a record gone or one that
// cannot be read are refused with the message.
Result<SubscriberRecord> currentSubscriber(Office &office);

enum class PaymentKind { Cash, Annual };

// The question before an amount of more than two years of monthly fees is taken.
QString largeAmountQuestion(Money amount);

// The payment of amountText: an amount above two years of monthly fees is asked
// about first; then the payment backup is saved (a payment that could not be
// undone is not taken), then the posting is written. A refused question takes
// nothing and gives an error whose message need not be shown.
Result<Posting> takePayment(const Services &services, Office &office, PaymentKind kind, const QString &amountText);

// Appends the collection visit on the date typed to the current subscriber's log.
Status recordCollectionVisit(Office &office, const QString &visitDateText, const QDate &today);

} // namespace vendrel
