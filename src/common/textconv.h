#pragma once
// The common conversions between values and the texts operators see and type.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace vendrel {

// The empty date, 100-01-01: what a never-written date field reads as.
QDateTime emptyDate();
bool isEmptyDate(const QDateTime &date);

// 2009年1月5日: the date part, no leading zeros.
QString dateText(const QDate &date);
QString dateText(const QDateTime &dateTime);

// Eight digits (20020101), the 年月日 form, or year-month-day with dashes or
// slashes (2002-01-01, 2002/1/1); an empty (or blank) text gives the empty date.
// Anything else, an impossible date too, is not a date: std::nullopt, so callers
// can refuse it.
std::optional<QDateTime> parseDate(const QString &text);

// Shortest decimal form, no thousands separators: 0, 36, 12.5. Whole numbers show
// every digit (13812345678); others below 2^24 show at single-float precision,
// the precision amounts are stored in (a stored 12.3 shows 12.3).
QString numberText(double value);
// A sum of amounts, to the fen: rounded to two decimals, trailing zeros dropped,
// no thousands separators (999999.99, 200000.07, 30.5, 0). Sums are doubles and
// must not be squeezed into the single-float form of one stored value.
QString sumText(double sum);
// Text of any stored value: dates as date text, numbers as numberText.
QString valueText(const QVariant &value);

// An empty (or blank) text gives 0; a text that is not a number gives std::nullopt.
std::optional<double> parseNumber(const QString &text);
// Lenient form for callers that take 0 for anything unreadable.
double toNumber(const QString &text);

// Amounts are compared with a tolerance of 1e-7.
bool amountIsSet(double amount);
bool amountReaches(double a, double b);

// Substring tests on characters (never on GBK bytes).
bool containsText(const QString &haystack, const QString &needle);
// Latin letters compared without regard to case.
bool containsTextNoCase(const QString &haystack, const QString &needle);

} // namespace vendrel
