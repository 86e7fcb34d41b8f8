#include "common/textconv.h"

#include <QRegularExpression>
#include <cmath>

namespace vendrel {

QDateTime emptyDate()
{
    return QDateTime(QDate(100, 1, 1), QTime(0, 0));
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
    static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression chinese(QStringLiteral("^(\\d{1,4})年(\\d{1,2})月(\\d{1,2})日$"));
    QRegularExpressionMatch m = digits.match(t);
    if (!m.hasMatch())
        m = chinese.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

QString numberText(double value)
{
    if (std::abs(value) < 5e-13)
        return QStringLiteral("0");
    // Amounts are stored as single floats: 'g' with float precision gives the
    // shortest text that reads back to the stored value (12.5, not 12.5000002).
    QString text = QString::number(value, 'g', 7);
    if (text.contains(QLatin1Char('e')))
        text = QString::number(value, 'f', 0);
    return text;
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
