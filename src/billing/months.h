#pragma once
// The month arithmetic of payments: how many monthly fees an amount pays, and
// where paid-until lands.

#include "common/money.h"

#include <QDateTime>

namespace vendrel {

// Whole months that amount pays at monthlyFee, cut toward zero (negative for a
// negative amount): 21.6 at a fee of 7.2 is 3 months, 21.5 is 2. No fee pays none.
int monthsPaidFor(Money amount, Money monthlyFee);
// paidUntil moved by whole calendar months, keeping the day where the month has
// it (31 January + 1 month is the last day of February).
QDateTime movedByMonths(const QDateTime &paidUntil, int months);

} // namespace vendrel
