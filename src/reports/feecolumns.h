#pragma once
// What a list of households can show of each one's fee: its main-set class and
// its monthly due on a day, from the fee book read once for the whole list.

#include "billing/fees.h"

#include <QDate>
#include <QString>

namespace vendrel {

inline const QString kFeeClassHeading = QStringLiteral("收费类别");
inline const QString kMonthlyDueHeading = QStringLiteral("月应收");

struct FeeStanding {
    QString feeClass; // the main set's class in force that day (标准 where none is set)
    Money due;        // the household's monthly due that day
    bool operator==(const FeeStanding &) const = default;
};

FeeStanding feeStanding(const FeeBook &book, qint64 household, const QDate &day);

} // namespace vendrel
