#pragma once
// What a list of households can show of each one's fee: its main-set class and
// its monthly due on a day, from the fee book read once for the whole list.

#include "billing/fees.h"

#include <QDate>
#include <QString>
#include <unordered_map>

namespace vendrel {

inline const QString kFeeClassHeading = QStringLiteral("收费类别");
inline const QString kMonthlyDueHeading = QStringLiteral("月应收");

struct FeeStanding {
    QString feeClass; // the main set's class in force that day (标准 where none is set)
    Money due;        // the household's monthly due that day
    bool operator==(const FeeStanding &) const = default;
};

FeeStanding feeStanding(const FeeBook &book, qint64 household, const QDate &day);

// Every household's standing on one day, for a whole list: those with settings of
// their own worked out once from the fee tables, the others on 标准 alike, so a
// row costs one look-up.
class FeeStandings {
public:
    FeeStandings(const FeeBook &book, const QDate &day);
    const FeeStanding &of(qint64 household) const;

private:
    FeeStanding m_standard;
    std::unordered_map<qint64, FeeStanding> m_own;
};

} // namespace vendrel
