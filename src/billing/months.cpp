#include "billing/months.h"

#include <algorithm>

namespace vendrel {

int monthsPaidFor(Money amount, Money monthlyFee)
{
    if (monthlyFee.isZero())
        return 0;
    // Far outside any real payment; kept inside int so the date arithmetic stays defined.
    constexpr qint64 kLimit = 1'000'000;
    return int(std::clamp(amount.fen() / monthlyFee.fen(), -kLimit, kLimit));
}

QDateTime movedByMonths(const QDateTime &paidUntil, int months)
{
    // A local date-time made afresh consults the time zone, and a run moves the
    // same few dates by the same months for a great many households, so the last
    // answer is kept.
    thread_local QDateTime from;
    thread_local int by = 0;
    thread_local QDateTime to;
    if (!to.isValid() || months != by || paidUntil.date() != from.date() || paidUntil.time() != from.time()
        || paidUntil.timeSpec() != from.timeSpec()) {
        from = paidUntil;
        by = months;
        to = paidUntil.addMonths(months);
    }
    return to;
}

} // namespace vendrel
