#include "common/textconv.h"

#include "common/money.h"

#include <QHash>
#include <charconv>
#include <cmath>

namespace vendrel {

QDateTime emptyDate()
{
    // Built once: making a local date-time consults the time zone, and every
    // record read as a typed value starts with several empty dates.
    static const QDateTime empty(QDate(100, 1, 1), QTime(0, 0));
    return empty;
}

bool isEmptyDate(const QDateTime &date)
{
    return !date.isValid() || date == emptyDate();
}

QString dateText(const QDate &date)
{
    const QDate d = date.isValid() ? date : emptyDate().date();
    // Put together by hand: lists and exports format a date for every record.
    QString text = QString::number(d.year());
    text += u'年';
    text += QString::number(d.month());
    text += u'月';
    text += QString::number(d.day());
    text += u'日';
    return text;
}

QString dateText(const QDateTime &dateTime)
{
    return dateText(dateTime.isValid() ? dateTime.date() : QDate());
}

namespace {

// Making a local date-time asks the C library for the time zone, which on Linux
// looks at the zone file every time: an import parses two dates a row, of a few
// thousand distinct days. Kept per thread and bounded, so that any text costs
// little memory.
QDateTime startOfLocalDay(const QDate &date)
{
    thread_local QHash<qint64, QDateTime> made;
    const qint64 day = date.toJulianDay();
    if (const auto it = made.constFind(day); it != made.constEnd())
        return *it;
    if (made.size() >= 4096)
        made.clear();
    return *made.insert(day, QDateTime(date, QTime(0, 0)));
}

// Reads at least min and at most max ASCII digits at pos into value (as a
// pattern's \d does); false when fewer are there.
bool digitsAt(QStringView t, qsizetype &pos, int min, int max, int &value)
{
    value = 0;
    int n = 0;
    for (; n < max && pos < t.size() && t[pos] >= u'0' && t[pos] <= u'9'; ++n, ++pos)
        value = value * 10 + (t[pos].unicode() - u'0');
    return n >= min;
}

// The year, month and day of a date box's forms: eight digits (20020101), the
// 年月日 form, or a year of four digits with dashes or slashes (one separator,
// used twice). Read by hand: an import reads two dates a row, on every core, and
// patterns share a lock.
std::optional<QDate> dateOf(QStringView t)
{
    qsizetype pos = 0;
    int y = 0;
    int m = 0;
    int d = 0;
    if (t.size() == 8 && digitsAt(t, pos, 8, 8, y))
        return QDate(y / 10000, y / 100 % 100, y % 100);
    pos = 0;
    if (!digitsAt(t, pos, 1, 4, y) || pos == t.size())
        return std::nullopt;
    const QChar separator = t[pos];
    const bool chinese = separator == u'年';
    if (!chinese && (pos != 4 || (separator != u'-' && separator != u'/')))
        return std::nullopt;
    const QChar second = chinese ? QChar(u'月') : separator;
    if (!digitsAt(t, ++pos, 1, 2, m) || pos == t.size() || t[pos] != second)
        return std::nullopt;
    if (!digitsAt(t, ++pos, 1, 2, d))
        return std::nullopt;
    if (chinese && (pos == t.size() || t[pos++] != u'日'))
        return std::nullopt;
    if (pos != t.size())
        return std::nullopt;
    return QDate(y, m, d);
}

} // namespace

std::optional<QDateTime> parseDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return emptyDate();
    const std::optional<QDate> date = dateOf(t);
    if (!date || !date->isValid())
        return std::nullopt;
    return startOfLocalDay(*date);
}

QString valueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return dateText(value.toDateTime());
    case QMetaType::QDate:
        return dateText(value.toDate());
    case QMetaType::Double:
    case QMetaType::Float:
        return moneyText(Money::fromStored(value.toDouble()));
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

std::optional<double> parseNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double toNumber(const QString &text)
{
    return parseNumber(text).value_or(0.0);
}

bool containsText(const QString &haystack, const QString &needle)
{
    return haystack.contains(needle, Qt::CaseSensitive);
}

bool containsTextNoCase(const QString &haystack, const QString &needle)
{
    // Only Latin letters fold; other scripts compare as they are.
    auto fold = [](const QString &s) {
        QString out = s;
        for (QChar &c : out)
            if (c.unicode() < 128)
                c = c.toUpper();
        return out;
    };
    return fold(haystack).contains(fold(needle));
}

} // namespace vendrel
