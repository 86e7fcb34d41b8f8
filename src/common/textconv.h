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

// Text of any stored value: dates as date text, integers in full, stored singles
// (every one an amount) as money text.
QString valueText(const QVariant &value);

// An empty (or blank) text gives 0; a text that is not a number gives std::nullopt.
std::optional<double> parseNumber(const QString &text);
// Lenient form for callers that take 0 for anything unreadable.
double toNumber(const QString &text);

// Substring tests on characters (never on GBK bytes).
bool containsText(const QString &haystack, const QString &needle);
// Latin letters compared without regard to case.
bool containsTextNoCase(const QString &haystack, const QString &needle);

} // namespace vendrel
