#include "common/textconv.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

} // namespace

TEST(DateText, WritesYearMonthDayWithoutLeadingZeros)
{
    const struct {
        QDateTime date;
        const char *text;
    } cases[] = {
        {at(2009, 1, 5), "2009年1月5日"},
        {at(2010, 12, 31), "2010年12月31日"},
        {QDateTime(QDate(2009, 3, 1), QTime(23, 59, 59)), "2009年3月1日"},
        {emptyDate(), "100年1月1日"},
        {QDateTime(), "100年1月1日"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dateText(c.date), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(dateText(QDate()), QStringLiteral("100年1月1日"));
}

TEST(ParseDate, AcceptsEightDigitsTheDateTextFormDashesAndSlashes)
{
    const struct {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"20020101", at(2002, 1, 1)},
        {"20091231", at(2009, 12, 31)},
        {" 20090105 ", at(2009, 1, 5)},
        {"2009年1月5日", at(2009, 1, 5)},
        {"2009年01月05日", at(2009, 1, 5)},
        {"2008年2月29日", at(2008, 2, 29)},
        {"2026-03-05", at(2026, 3, 5)},
        {"2026/3/5", at(2026, 3, 5)},
        {"2026-3-05", at(2026, 3, 5)},
        {"2026/12/31", at(2026, 12, 31)},
        {"", emptyDate()},
        {"   ", emptyDate()},
        {"100年1月1日", emptyDate()},
    };
    for (const auto &c : cases) {
        const auto parsed = parseDate(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(ParseDate, RefusesEverythingElse)
{
    for (const char *text : {"20090231", "20091301", "20090100", "2009-02-29", "2009/13/1", "2009/1/0", "2009-1/5",
                             "2009-001-05", "09-1-5", "2009.1.5", "2009-1-5-", "2009015",
                             "200901051", "2009年2月29日", "2009年1月", "2009年1月5", "abc", "0",
                             "２００９０１０５", "2009年 1月5日"})
        EXPECT_FALSE(parseDate(QString::fromUtf8(text)).has_value()) << text;
}

TEST(ParseDate, ReadsBackWhatDateTextWrites)
{
    for (const QDateTime &d : {at(2009, 1, 5), at(1999, 10, 20), emptyDate()})
        EXPECT_EQ(parseDate(dateText(d)), d) << dateText(d).toStdString();
}

TEST(NumberText, ShortestDecimalWithoutSeparators)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1e-13, "0"},
        {36, "36"},
        {-5, "-5"},
        {12.5, "12.5"},
        {double(12.5f), "12.5"},
        {double(12.3f), "12.3"},
        {double(0.05f), "0.05"},
        {double(12.3f) + double(12.3f) + double(12.3f), "36.9"},
        {0.1 + 0.2, "0.3"},
        {double(1234567.5f), "1234567.5"},
        // Below 2^24 a value shows at single-float precision, as amounts are stored.
        {12345678.9, "12345679"},
        {16777216.5, "16777216.5"},
        {100000000, "100000000"},
        {13812345678.0, "13812345678"},
        {-13812345678.0, "-13812345678"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(numberText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(SumText, ExactToTheFen)
{
    const struct {
        double sum;
        const char *text;
    } cases[] = {
        {999999.99, "999999.99"},
        {200000.07, "200000.07"},
        {30.5, "30.5"},
        {0, "0"},
        {-0.001, "0"},
        {-12.5, "-12.5"},
        {0.1 + 0.2, "0.3"},
        {double(12.3f) * 10, "123"}, // ten stored 12.3s
        {12345678.9, "12345678.9"},
        {1234567890.126, "1234567890.13"},
        {1652418.4, "1652418.4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sumText(c.sum), QString::fromLatin1(c.text)) << c.text;
}

TEST(ValueText, DatesAsDateTextAndNumbersAsNumberText)
{
    EXPECT_EQ(valueText(QVariant(at(2009, 1, 5))), QStringLiteral("2009年1月5日"));
    EXPECT_EQ(valueText(QVariant(QDate(2009, 1, 5))), QStringLiteral("2009年1月5日"));
    EXPECT_EQ(valueText(QVariant(emptyDate())), QStringLiteral("100年1月1日"));
    EXPECT_EQ(valueText(QVariant(double(12.3f))), QStringLiteral("12.3"));
    EXPECT_EQ(valueText(QVariant(12.5f)), QStringLiteral("12.5"));
    EXPECT_EQ(valueText(QVariant(qlonglong(13812345678))), QStringLiteral("13812345678"));
    EXPECT_EQ(valueText(QVariant(36)), QStringLiteral("36"));
    EXPECT_EQ(valueText(QVariant(QStringLiteral("东庄"))), QStringLiteral("东庄"));
}

TEST(ParseNumber, EmptyIsZeroAndGarbageIsRefused)
{
    const struct {
        const char *text;
        std::optional<double> expected;
    } cases[] = {
        {"", 0.0},
        {"  ", 0.0},
        {"12.5", 12.5},
        {" 36 ", 36.0},
        {"-3", -3.0},
        {"2009", 2009.0},
        {"abc", std::nullopt},
        {"12元", std::nullopt},
        {"1,000", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_EQ(toNumber(QStringLiteral("abc")), 0.0);
    EXPECT_EQ(toNumber(QStringLiteral("")), 0.0);
    EXPECT_EQ(toNumber(QStringLiteral("30")), 30.0);
}

TEST(Amounts, ToleranceOfOneTenMillionth)
{
    const struct {
        double amount;
        bool set;
    } isSet[] = {{0, false}, {1e-7, false}, {-1e-7, false}, {2e-7, true}, {-2e-7, true}, {double(0.1f), true}};
    for (const auto &c : isSet)
        EXPECT_EQ(amountIsSet(c.amount), c.set) << c.amount;

    const struct {
        double a, b;
        bool reaches;
    } reaches[] = {
        {1, 1, true},          {2, 1, true},        {0.99999995, 1, true}, {0.9999998, 1, false},
        {0.5, 1, false},       {-1, -1, true},      {double(0.1f) * 10, 1, true},
        {0.1 + 0.2, 0.3, true}, {0.3, 0.1 + 0.2, true},
    };
    for (const auto &c : reaches)
        EXPECT_EQ(amountReaches(c.a, c.b), c.reaches) << c.a << " vs " << c.b;
}

TEST(ContainsText, WorksOnCharactersAndIsCaseSensitive)
{
    const struct {
        const char *haystack, *needle;
        bool found;
    } cases[] = {
        {"东庄三组12号", "东庄", true},
        {"河西东庄", "东庄", true},
        {"东庄", "西庄", false},
        {"abc", "B", false},
        {"abc", "b", true},
        {"abc", "", true},
        {"", "a", false},
        // The GBK bytes of 南南 (c4cf c4cf) hold those of 夏 (cfc4) across the two.
        {"南南", "夏", false},
        {"南东", "隙", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(containsText(QString::fromUtf8(c.haystack), QString::fromUtf8(c.needle)), c.found)
            << c.haystack << " / " << c.needle;
}

TEST(ContainsTextNoCase, FoldsLatinLettersOnly)
{
    const struct {
        const char *haystack, *needle;
        bool found;
    } cases[] = {
        {"Abc", "aBC", true},
        {"东庄A区", "a区", true},
        {"zhangSAN", "San", true},
        {"ａｂｃ", "ＡＢＣ", false}, // full-width letters are not folded
        {"σ", "Σ", false},
        {"南南", "夏", false},
        {"abc", "d", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(containsTextNoCase(QString::fromUtf8(c.haystack), QString::fromUtf8(c.needle)), c.found)
            << c.haystack << " / " << c.needle;
}
