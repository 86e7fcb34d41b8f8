/*
 * Limits typed dates to a span from 1900 to fifty years past the caller's today, both ends
 * included.
 */
#include "common/daterange.h"

#include "common/textconv.h"

namespace vendrel {

namespace {

const QDate kEarliest(1900, 1, 1);
constexpr int kYearsAhead = 50;

} // namespace

bool isTypedDateInRange(const QDateTime &date, const QDate &today)
{
    // The empty date lies before 1900, so it is let through first.
    return isEmptyDate(date) || (date.date() >= kEarliest && date.date() <= today.addYears(kYearsAhead));
}

QString typedDateOutOfRangeMessage(const QString &box, const QDate &today)
{
    return QStringLiteral("“%1”栏的日期只能在%2到%3之间，请检查年份")
        .arg(box, dateText(kEarliest), dateText(today.addYears(kYearsAhead)));
}

} // namespace vendrel
