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
    return paidUntil.addMonths(months);
}

} // namespace vendrel
