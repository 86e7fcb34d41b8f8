/*
 * Converts amounts between stored floating-point values, whole fen and decimal text. Both text
 * parsers go through parseFen, which builds the fen from digits in integers, so no binary fraction
 * creeps in; they differ in the digits allowed and in parseMoney's additional check against the
 * storable limit.
 */
#include "common/money.h"

#include <algorithm>
#include <cmath>

namespace vendrel {

Money Money::fromStored(double value)
{
    constexpr double kLimitFen = 9007199254740992.0; // 2^53
    // A single holding 21.6 is really about 21.6000004; times 100 and rounded it is exactly 2160
    // fen.
    const double fen = std::round(value * 100);
    // Must precede the cast, which is undefined for NaN; infinities are caught by the clamp.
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
    // Negated as unsigned, because the lowest qint64 has no positive counterpart.
    const quint64 size = fen < 0 ? quint64(0) - quint64(fen) : quint64(fen);
    QString text = QString::number(size / 100);
    // 2160 fen gives cents 60 and "21.6"; 2105 gives cents 5 and "21.05".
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
    // [+-] digits [. digits], ASCII digits only, at least one digit. By hand, not
    // by a regular expression: a list's total parses every cell of a column.
    const QStringView t = QStringView(text).trimmed();
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto digitsFrom = [&](qsizetype i) {
        while (i < t.size() && isDigit(t[i]))
            ++i;
        return i;
    };
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == u'-';
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const qsizetype integerStart = i;
    i = digitsFrom(i);
    QStringView yuan = t.sliced(integerStart, i - integerStart);
    QStringView decimals;
    if (i < t.size() && t[i] == u'.') {
        const qsizetype decimalStart = ++i;
        i = digitsFrom(i);
        decimals = t.sliced(decimalStart, i - decimalStart);
    }
    // Refuses leftover characters, a bare sign and a lone point, while ".5" and "5." pass.
    if (i != t.size() || (yuan.isEmpty() && decimals.isEmpty()))
        return AmountProblem::NotANumber;
    while (!yuan.isEmpty() && yuan.front() == u'0')
        yuan = yuan.sliced(1);
    // Zeros past the second decimal carry no value: "1.500" is accepted, "1.505" is too precise.
    while (decimals.size() > 2 && decimals.back() == u'0')
        decimals.chop(1);
    if (decimals.size() > 2)
        return AmountProblem::TooPrecise;
    // The callers' limits of 7 and 15 digits also keep the sum below from overflowing 64 bits.
    if (yuan.size() > maxYuanDigits)
        return AmountProblem::NotStorable;
    qint64 fen = 0;
    for (QChar c : yuan)
        fen = fen * 10 + (c.unicode() - u'0');
    fen *= 100;
    // A missing decimal counts as 0: "60.5" becomes 6000 + 50 + 0 = 6050.
    for (qsizetype d = 0; d < 2; ++d)
        fen += (d < decimals.size() ? decimals[d].unicode() - u'0' : 0) * (d == 0 ? 10 : 1);
    amount = Money::fromFen(negative ? -fen : fen);
    return AmountProblem::None;
}

} // namespace

AmountProblem parseMoney(const QString &text, Money &amount)
{
    Money parsed;
    const AmountProblem problem = parseFen(text, 7, parsed);
    if (problem != AmountProblem::None)
        return problem;
    // Seven digits still admit 9999999 yuan, well over the limit of 131072, so the value is
    // checked as well.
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
