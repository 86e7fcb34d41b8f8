#pragma once
// The general ledger's lines by payment method: the money this office's journal
// took this year by each method (payments in, undos and reversals out). An
// office whose money all came as cash has none, and its ledger reads as it
// always did.

#include "billing/dayclosing.h"
#include "common/result.h"

#include <QDate>
#include <QString>
#include <vector>

namespace vendrel {

class RecordDb;

// The lines of today's year up to today, cash first; empty when every payment was cash.
Result<std::vector<MethodLine>> yearMethodLines(const RecordDb &subscribers, const QDate &today);
// The lines as text for the detail box, after the totals.
QString methodLinesText(const std::vector<MethodLine> &lines);

} // namespace vendrel
