/*
 * Checks amounts held as whole fen on their three ways in and out: as text, as the
 * single-precision number kept in a database field, and as typed input. Tables cover the forms and
 * edge cases, and loops walk through whole ranges of fen. The storable limit, 131072 yuan or
 * 13107200 fen, ties the parts together: up to it an amount survives storing and reading, and
 * typed amounts beyond it are refused.
 */
#include "common/money.h"

#include "support/money.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vendrel;

namespace {

TEST(MoneyText, ShortestDecimalOfTheFen)
{
    // Trailing zeros and a bare decimal point are dropped: 2160 fen is 21.6 and 1000 fen is 10.
    // The last row is the lowest qint64, whose positive counterpart does not fit in a qint64, so
    // the sign cannot be split off by plain negation.
    const struct {
        Money amount;
        const char *text;
    } cases[] = {
        {Money::fromFen(720) * 3, "21.6"},
        {Money::fromFen(10080), "100.8"},
        {Money::fromFen(-50), "-0.5"},
        {Money::fromFen(-5), "-0.05"},
        {Money::fromFen(-1250), "-12.5"},
        {Money(), "0"},
        {Money::fromFen(7), "0.07"},
        {Money::fromFen(1000), "10"},
        {Money::fromFen(120), "1.2"},
        {Money::fromFen(Money::kMaxStorableFen), "131072"},
        {Money::fromFen(-Money::kMaxStorableFen), "-131072"},
        {Money::fromFen(99999999), "999999.99"},
        {Money::fromFen(std::numeric_limits<qint64>::min()), "-92233720368547758.08"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(moneyText(c.amount), QString::fromLatin1(c.text)) << c.text;
}

TEST(MoneyStored, ReadToTheFenAndWrittenAsTheNearestSingle)
{
    // The single nearest to 7.2 is about 7.1999998. Times 100 that is 719.99998, which must round
    // to 720 fen; cutting would lose a fen.
    EXPECT_EQ(Money::fromStored(double(7.2f)), Money::fromFen(720));
    EXPECT_EQ(Money::fromStored(100.799988), Money::fromFen(10080));
    EXPECT_EQ(Money::fromStored(-0.00000019073487), Money());
    EXPECT_EQ(Money::fromStored(0.0000001), Money());
    // NaN reads as zero, while infinity and numbers too big for the fen count must come out as not
    // storable and not wrap round to a plausible amount.
    EXPECT_EQ(Money::fromStored(std::nan("")), Money());
    EXPECT_FALSE(Money::fromStored(HUGE_VAL).isStorable());
    EXPECT_FALSE(Money::fromStored(-3e38).isStorable());
    EXPECT_EQ(Money::fromFen(720).stored(), double(7.2f));
    // Every fen up to the storable limit survives the single and back.
    for (qint64 fen = -Money::kMaxStorableFen; fen <= Money::kMaxStorableFen; fen += 1) {
        // Some 26 million amounts are tried. ASSERT stops at the first failure, where EXPECT could
        // flood the log.
        const Money amount = Money::fromFen(fen);
        ASSERT_EQ(Money::fromStored(amount.stored()), amount) << fen;
        ASSERT_EQ(amount.stored(), double(float(double(fen) / 100))) << fen;
    }
    // Just below 131072, which is 2^17, neighbouring singles lie 1/128 or about 0.008 yuan apart,
    // closer than a fen. From there on the step is 1/64, about 0.016, so two amounts can share one
    // single.
    EXPECT_TRUE(Money::fromFen(Money::kMaxStorableFen).isStorable());
    EXPECT_FALSE(Money::fromFen(Money::kMaxStorableFen + 1).isStorable());
    // Past the limit a single's step is wider than a fen.
    EXPECT_NE(Money::fromStored(Money::fromFen(Money::kMaxStorableFen + 1).stored()),
              Money::fromFen(Money::kMaxStorableFen + 1));
}

TEST(MoneyParse, DecimalsToTheFenWithinTheField)
{
    // Extra decimals are accepted if they are zeros: 21.600 is 2160 fen but 12.345 is too precise.
    // A number too long for any integer type counts as not storable, not as garbage.
    const struct {
        const char *typed;
        AmountProblem problem;
        qint64 fen;
    } cases[] = {
        {"7.2", AmountProblem::None, 720},
        {" 21.60 ", AmountProblem::None, 2160},
        {"21.600", AmountProblem::None, 2160},
        {"-0.5", AmountProblem::None, -50},
        {"+3", AmountProblem::None, 300},
        {".5", AmountProblem::None, 50},
        {"5.", AmountProblem::None, 500},
        {"0", AmountProblem::None, 0},
        {"000120", AmountProblem::None, 12000},
        {"131072", AmountProblem::None, Money::kMaxStorableFen},
        {"-131072.00", AmountProblem::None, -Money::kMaxStorableFen},
        {"12.345", AmountProblem::TooPrecise, 0},
        {"0.001", AmountProblem::TooPrecise, 0},
        {"131072.01", AmountProblem::NotStorable, 0},
        {"99999999999999999999", AmountProblem::NotStorable, 0},
        {"", AmountProblem::NotANumber, 0},
        {" ", AmountProblem::NotANumber, 0},
        {".", AmountProblem::NotANumber, 0},
        {"-", AmountProblem::NotANumber, 0},
        {"1e12", AmountProblem::NotANumber, 0},
        {"12元", AmountProblem::NotANumber, 0},
        {"1,000", AmountProblem::NotANumber, 0},
        {"inf", AmountProblem::NotANumber, 0},
        {"--1", AmountProblem::NotANumber, 0},
        {"+-1", AmountProblem::NotANumber, 0},
        {"1.2.3", AmountProblem::NotANumber, 0},
        {"１２", AmountProblem::NotANumber, 0}, // full-width digits are not typed amounts
        {"00.50", AmountProblem::None, 50},
        {"-.05", AmountProblem::None, -5},
    };
    for (const auto &c : cases) {
        // No accepted row yields -1 fen, so finding it afterwards shows that a refused text leaves
        // the caller's amount untouched.
        Money amount = Money::fromFen(-1);
        EXPECT_EQ(parseMoney(QString::fromUtf8(c.typed), amount), c.problem) << c.typed;
        EXPECT_EQ(amount, c.problem == AmountProblem::None ? Money::fromFen(c.fen) : Money::fromFen(-1)) << c.typed;
    }
    // Sums take any plain decimal, a telephone number too.
    EXPECT_EQ(moneyFromText(QStringLiteral("13812345678")), Money::fromYuan(13812345678));
    // Text that is no number gives no value at all, which keeps it apart from a typed 0.
    EXPECT_EQ(moneyFromText(QStringLiteral("张三")), std::nullopt);
}

TEST(MoneyParse, ProblemsNameTheBox)
{
    // The message repeats the box's label and the text as typed, not a rounded amount.
    EXPECT_EQ(amountProblemText(AmountProblem::TooPrecise, QStringLiteral("欠费金额"), QStringLiteral("1.234")),
              QStringLiteral("“欠费金额”栏的金额“1.234”超过两位小数，金额只记到分，请重新填写"));
    EXPECT_EQ(amountProblemText(AmountProblem::NotStorable, QStringLiteral("初装费"), QStringLiteral("200000")),
              QStringLiteral("“初装费”栏的金额“200000”太大，一项金额最多131072元，请重新填写"));
}

// Whole fen agree with the old tolerance of 1e-7 for every value the program
// writes: an amount is set exactly when its single is further than 1e-7 from 0.
TEST(MoneyStored, IsSetAgreesWithTheToleranceForEveryStoredFen)
{
    // One fen is stored as about 0.01, far above 1e-7, and zero is stored as exactly 0, so no
    // amount falls between the two rules.
    for (qint64 fen = -100000; fen <= 100000; ++fen) {
        const Money amount = Money::fromFen(fen);
        ASSERT_EQ(!amount.isZero(), std::abs(amount.stored()) > 1e-7) << fen;
    }
}

} // namespace
