#include "common/textconv.h"

#include "common/money.h"

#include <QHash>
#include <QRegularExpression>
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

} // namespace

std::optional<QDateTime> parseDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return emptyDate();
    // Year, month and day are the groups named y, m and d in every form.
    static const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral("^(?<y>\\d{4})(?<m>\\d{2})(?<d>\\d{2})$")),
        QRegularExpression(QStringLiteral("^(?<y>\\d{1,4})年(?<m>\\d{1,2})月(?<d>\\d{1,2})日$")),
        // 2026-03-05, 2026/3/5: one separator, used twice.
        QRegularExpression(QStringLiteral("^(?<y>\\d{4})(?<sep>[-/])(?<m>\\d{1,2})\\k<sep>(?<d>\\d{1,2})$")),
    };
    QRegularExpressionMatch m;
    for (const QRegularExpression &form : forms) {
        m = form.match(t);
        if (m.hasMatch())
            break;
    }
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(u"y").toInt(), m.captured(u"m").toInt(), m.captured(u"d").toInt());
    if (!date.isValid())
        return std::nullopt;
    return startOfLocalDay(date);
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
