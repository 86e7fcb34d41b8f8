#pragma once
// Amounts in tests: yuan(25.5) is 2550 fen, and a failed check shows money text.

#include "common/money.h"

#include <ostream>

namespace vendrel {

inline Money yuan(double amount)
{
    return Money::fromStored(amount);
}

inline void PrintTo(Money amount, std::ostream *os)
{
    *os << moneyText(amount).toStdString() << " yuan";
}

} // namespace vendrel
