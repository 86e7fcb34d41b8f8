#include "common/textconv.h"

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
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

QString dateText(const QDateTime &dateTime)
{
    return dateText(dateTime.isValid() ? dateTime.date() : QDate());
}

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
    return QDateTime(date, QTime(0, 0));
}

QString numberText(double value)
{
    if (!std::isfinite(value) || std::abs(value) < 5e-13)
        return QStringLiteral("0");
    // Whole numbers (telephone numbers too) show every digit.
    if (std::trunc(value) == value)
        return QString::number(value, 'f', 0);
    // Amounts are single floats, so below 2^24 the float's shortest round-trip text
    // is the one to show: a stored 12.3 reads back as 12.300000190734863, and sums
    // of stored amounts carry the same noise; as floats both are plainly 12.3.
    char buffer[64]; // enough: what gets here is below 2^53 and not below 5e-13
    std::to_chars_result end;
    if (std::abs(value) < 16777216.0)
        end = std::to_chars(buffer, buffer + sizeof buffer, float(value), std::chars_format::fixed);
    else
        end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    Q_ASSERT(end.ec == std::errc());
    return QString::fromLatin1(buffer, end.ptr - buffer);
}

QString sumText(double sum)
{
    if (!std::isfinite(sum))
        return QStringLiteral("0");
    QString text = QString::number(sum, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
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
        return numberText(value.toDouble());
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

bool amountIsSet(double amount)
{
    return std::abs(amount) > 1e-7;
}

bool amountReaches(double a, double b)
{
    return a - b >= -1e-7;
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
