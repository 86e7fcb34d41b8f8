#pragma once
// A bank's export, read through the column mapping its preset names: credits
// are payments unless they are a provider's settlement, a reversal or interest.

#include "statements/bankmapping.h"
#include "statements/statementrows.h"

namespace vendrel::statementrows {

void readBank(Reader &reader, qsizetype header, const Columns &c, const BankMapping &m);

} // namespace vendrel::statementrows
