#pragma once
// The dates an operator may type into a date box. A date before 1900, or more than
// 50 years after today, is a typing error that would be taken at its word: a
// paid-until date in the year 9 is charged two thousand years of fees at the
// next rollover. The empty date stays the empty date.

#include <QDateTime>
#include <QString>

namespace vendrel {

bool isTypedDateInRange(const QDateTime &date, const QDate &today);
// The refusal of a date typed into box, naming the range.
QString typedDateOutOfRangeMessage(const QString &box, const QDate &today);

} // namespace vendrel
