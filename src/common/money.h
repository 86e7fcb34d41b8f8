#pragma once
// Money inside the program: a whole number of fen. The files keep amounts as
// single-precision floats; a stored value becomes money by rounding to the fen,
// and money is written back as the single nearest to its fen value. Rules add,
// compare and divide fen, so 7.2 × 3 is 21.6 and not 21.599998.

#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

namespace vendrel {

class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromFen(qint64 fen) { return Money(fen); }
    static constexpr Money fromYuan(qint64 yuan) { return Money(yuan * 100); }
    // A stored single (or any double) to the nearest fen. Beyond ±2^53 fen it
    // stays at that bound, far outside anything storable; not a number reads as 0.
    static Money fromStored(double value);

    constexpr qint64 fen() const { return m_fen; }
    // The single nearest to the fen value, widened for the storage API.
    double stored() const;
    // Whether a single holds this amount to the fen (up to 131,072 yuan either way).
    constexpr bool isStorable() const { return m_fen >= -kMaxStorableFen && m_fen <= kMaxStorableFen; }
    constexpr bool isZero() const { return m_fen == 0; }

    constexpr Money operator-() const { return Money(-m_fen); }
    constexpr Money operator+(Money other) const { return Money(m_fen + other.m_fen); }
    constexpr Money operator-(Money other) const { return Money(m_fen - other.m_fen); }
    constexpr Money operator*(qint64 times) const { return Money(m_fen * times); }
    constexpr Money &operator+=(Money other) { m_fen += other.m_fen; return *this; }
    constexpr Money &operator-=(Money other) { m_fen -= other.m_fen; return *this; }
    constexpr auto operator<=>(const Money &) const = default;

    // 2^17 yuan: above it a single's step is wider than one fen.
    static constexpr qint64 kMaxStorableFen = 131072 * 100;

private:
    constexpr explicit Money(qint64 fen) : m_fen(fen) {}
    qint64 m_fen = 0;
};

// The shortest decimal of the fen value: 21.6, 100.8, -0.5, 0, 131072.
QString moneyText(Money amount);

enum class AmountProblem {
    None,
    NotANumber,  // not a plain decimal (blank, letters, 1e5)
    TooPrecise,  // more than two decimals
    NotStorable, // more than the stored field holds to the fen
};

// A typed amount: an optional sign, digits, and at most two decimals after a
// point; blanks around it are ignored. Sets amount only when the problem is None.
AmountProblem parseMoney(const QString &text, Money &amount);

// A plain decimal with at most two decimals as money, without the stored field's
// limit (a column of telephone numbers sums as well as one of amounts); anything
// else is std::nullopt.
std::optional<Money> moneyFromText(const QString &text);

// Why the amount typed in box was refused, for TooPrecise and NotStorable.
QString amountProblemText(AmountProblem problem, const QString &box, const QString &text);

} // namespace vendrel
