#include "common/money.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace vendrel {

Money Money::fromStored(double value)
{
    constexpr double kLimitFen = 9007199254740992.0; // 2^53
    const double fen = std::round(value * 100);
    if (std::isnan(fen))
        return {};
    return Money(qint64(std::clamp(fen, -kLimitFen, kLimitFen)));
}

double Money::stored() const
{
    // Exact for every storable amount: fen / 100 is the nearest double to the
    // decimal, and a single is far coarser than a double there.
    return double(float(double(m_fen) / 100));
}

QString moneyText(Money amount)
{
    const qint64 fen = amount.fen();
    const quint64 size = fen < 0 ? quint64(0) - quint64(fen) : quint64(fen);
    QString text = QString::number(size / 100);
    if (const int cents = int(size % 100); cents != 0) {
        text += QLatin1Char('.') + QString::number(cents / 10);
        if (cents % 10 != 0)
            text += QString::number(cents % 10);
    }
    return fen < 0 ? QLatin1Char('-') + text : text;
}

namespace {

// Reads a plain decimal to the fen; more than maxYuanDigits digits before the
// point (leading zeros aside) cannot be held.
AmountProblem parseFen(const QString &text, int maxYuanDigits, Money &amount)
{
    static const QRegularExpression form(QStringLiteral("^([+-]?)0*([0-9]*)(?:\\.([0-9]*))?$"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch m = form.match(trimmed);
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    if (!m.hasMatch() || !trimmed.contains(digit))
        return AmountProblem::NotANumber;
    const QString yuan = m.captured(2);
    QString decimals = m.captured(3);
    while (decimals.size() > 2 && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (decimals.size() > 2)
        return AmountProblem::TooPrecise;
    if (yuan.size() > maxYuanDigits)
        return AmountProblem::NotStorable;
    const qint64 fen = yuan.toLongLong() * 100 + decimals.leftJustified(2, QLatin1Char('0')).toLongLong();
    amount = Money::fromFen(m.captured(1) == QLatin1String("-") ? -fen : fen);
    return AmountProblem::None;
}

} // namespace

AmountProblem parseMoney(const QString &text, Money &amount)
{
    Money parsed;
    const AmountProblem problem = parseFen(text, 7, parsed);
    if (problem != AmountProblem::None)
        return problem;
    if (!parsed.isStorable())
        return AmountProblem::NotStorable;
    amount = parsed;
    return AmountProblem::None;
}

std::optional<Money> moneyFromText(const QString &text)
{
    Money amount;
    if (parseFen(text, 15, amount) != AmountProblem::None)
        return std::nullopt;
    return amount;
}

QString amountProblemText(AmountProblem problem, const QString &box, const QString &text)
{
    switch (problem) {
    case AmountProblem::TooPrecise:
        return QStringLiteral("“%1”栏的金额“%2”超过两位小数，金额只记到分，请重新填写").arg(box, text.trimmed());
    case AmountProblem::NotStorable:
        return QStringLiteral("“%1”栏的金额“%2”太大，一项金额最多%3元，请重新填写")
            .arg(box, text.trimmed(), moneyText(Money::fromFen(Money::kMaxStorableFen)));
    case AmountProblem::NotANumber:
        return QStringLiteral("“%1”栏的“%2”不是金额，请填写数字，如 120 或 60.5").arg(box, text.trimmed());
    case AmountProblem::None:
        break;
    }
    return {};
}

} // namespace vendrel
