/*
 * Checks the conversions between stored values and their text: dates written and read back,
 * numbers parsed, and one text searched for in another. Most tests run a table of UTF-8 literals
 * through one function and print the failing literal. The empty date ties the date tests together:
 * it has a text of its own, blank input parses to it, and it must survive the round trip.
 */
#include "common/textconv.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// Midnight matters: the parse tests compare whole date-times, so a parsed date carrying any other
// time of day would not match.
QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

} // namespace

TEST(DateText, WritesYearMonthDayWithoutLeadingZeros)
{
    // The time of day is dropped, so 23:59:59 still gives its own day. An invalid date-time gets
    // the same text as emptyDate(), so the text alone cannot tell the two apart.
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
    // Blank input is a successful parse giving emptyDate(), not a refusal. Surrounding spaces are
    // ignored, and one-digit months and days need a separator.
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
        // Must be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(ParseDate, RefusesEverythingElse)
{
    // Near misses: 20090231 has eight digits but names no real day, 2009-1/5 mixes separators, and
    // 2009015 and 200901051 are one digit short and one over.
    for (const char *text : {"20090231", "20091301", "20090100", "2009-02-29", "2009/13/1", "2009/1/0", "2009-1/5",
                             "2009-001-05", "09-1-5", "2009.1.5", "2009-1-5-", "2009015",
                             "200901051", "2009年2月29日", "2009年1月", "2009年1月5", "abc", "0",
                             "２００９０１０５", "2009年 1月5日", "12345年1月1日", "2009年1-5日", "2009-1-5日",
                             "2009年1月5日日", "年1月5日", "2009-1-"})
        EXPECT_FALSE(parseDate(QString::fromUtf8(text)).has_value()) << text;
}

TEST(ParseDate, ReadsBackWhatDateTextWrites)
{
    // An invalid QDateTime cannot join this list: it is written as 100年1月1日 and would come back as
    // emptyDate().
    for (const QDateTime &d : {at(2009, 1, 5), at(1999, 10, 20), emptyDate()})
        EXPECT_EQ(parseDate(dateText(d)), d) << dateText(d).toStdString();
}

TEST(ValueText, DatesAsDateTextIntegersInFullAndSinglesAsMoney)
{
    EXPECT_EQ(valueText(QVariant(at(2009, 1, 5))), QStringLiteral("2009年1月5日"));
    EXPECT_EQ(valueText(QVariant(QDate(2009, 1, 5))), QStringLiteral("2009年1月5日"));
    EXPECT_EQ(valueText(QVariant(emptyDate())), QStringLiteral("100年1月1日"));
    // 12.3f widened to double is about 12.30000019; the text must not show that tail.
    EXPECT_EQ(valueText(QVariant(double(12.3f))), QStringLiteral("12.3"));
    EXPECT_EQ(valueText(QVariant(double(21.599998f))), QStringLiteral("21.6"));
    EXPECT_EQ(valueText(QVariant(12.5f)), QStringLiteral("12.5"));
    // Too large for 32 bits, hence qlonglong; every digit must appear, with no exponent.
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
    // toNumber turns a refusal into 0, so its callers cannot tell garbage from an empty text;
    // parseNumber can.
    EXPECT_EQ(toNumber(QStringLiteral("abc")), 0.0);
    EXPECT_EQ(toNumber(QStringLiteral("")), 0.0);
    EXPECT_EQ(toNumber(QStringLiteral("30")), 30.0);
}

TEST(ContainsText, WorksOnCharactersAndIsCaseSensitive)
{
    // An empty needle is found in any text. 南东 is c4cf b6ab in GBK, and its middle bytes cfb6 are
    // 隙, so a byte-wise search would wrongly match.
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
    // Unicode case folding would match both σ with Σ and the full-width pair, so these rows fail
    // if the comparison is widened beyond ASCII.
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
