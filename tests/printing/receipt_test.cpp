// Receipts: the amount in capitals, the layout of each variant on the receipt
// grid, and the months an amount pays for.
#include "printing/receipt.h"

#include "billing/months.h"
#include "billing/moneytext.h"
#include "printing/printgrid.h"
#include "storage/subscriber.h"
#include "support/money.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vendrel;

namespace {

// Checks what a receipt says and where it says it, with no printer involved. The amount in
// capitals is tested first on its own. Then receipts of each variant are built from household(),
// laid out by layOutReceipt on a grid of six rows and four columns, and read back through cells
// and merged blocks. Some tests lay several receipts on one grid, because a layout must also clear
// what the receipt before it left there. The month arithmetic is tested last.
struct MoneyCase {
    double amount;
    const char *text;
};

class CapitalMoneyText : public testing::TestWithParam<MoneyCase> {};

TEST_P(CapitalMoneyText, WritesTheAmountInFinancialCapitals)
{
    EXPECT_EQ(capitalMoneyText(yuan(GetParam().amount)), QString::fromUtf8(GetParam().text));
}

// Empty places inside the number are read as a single 零: 1020304 is 102 万 and 0304, so 壹佰零贰万 is
// followed by 零叁佰零肆元. 整 closes an amount that has no fen, and an empty jiao place before fen is
// read as 零, as in 100.07. Amounts are rounded to the fen first, so 0.1 + 0.2 is exactly three
// jiao and -0.001 is zero without 负.
INSTANTIATE_TEST_SUITE_P(Receipts, CapitalMoneyText, testing::Values(
    MoneyCase{0, "零元整"},
    MoneyCase{-0.001, "零元整"},
    MoneyCase{10, "壹拾元整"},
    MoneyCase{30, "叁拾元整"},
    MoneyCase{100, "壹佰元整"},
    MoneyCase{1005, "壹仟零伍元整"},
    MoneyCase{1050, "壹仟零伍拾元整"},
    MoneyCase{10010, "壹万零壹拾元整"},
    MoneyCase{100000, "壹拾万元整"},
    MoneyCase{1020304, "壹佰零贰万零叁佰零肆元整"},
    MoneyCase{100.07, "壹佰元零柒分"},
    MoneyCase{100.5, "壹佰元伍角整"},
    MoneyCase{10.5, "壹拾元伍角整"},
    MoneyCase{0.35, "叁角伍分"},
    MoneyCase{0.07, "柒分"},
    MoneyCase{0.1 + 0.2, "叁角整"},
    MoneyCase{1409.5, "壹仟肆佰零玖元伍角整"},
    MoneyCase{6007.14, "陆仟零柒元壹角肆分"},
    MoneyCase{-15, "负壹拾伍元整"},
    MoneyCase{-0.5, "负伍角整"},
    MoneyCase{100000000, "壹亿元整"},
    MoneyCase{100050000, "壹亿零伍万元整"},
    MoneyCase{120000000000, "壹仟贰佰亿元整"},
    MoneyCase{1000000000000, "壹万亿元整"},
    MoneyCase{1200000000005, "壹万贰仟亿零伍元整"},
    MoneyCase{1000010000000, "壹万亿壹仟万元整"}, // no 零 for the empty places ending the 亿 part
    MoneyCase{9999999999999.99, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
    MoneyCase{25, "贰拾伍元整"}));

TEST(CapitalMoneyTextLimits, AmountsBeyondTheGroupNamesAreWrittenAsMoneyText)
{
    // One fen above the largest amount in the table, 9999999999999.99, the capitals end and plain
    // digits take over.
    EXPECT_EQ(capitalMoneyText(Money::fromYuan(10'000'000'000'000)), QStringLiteral("10000000000000"));
    EXPECT_EQ(capitalMoneyText(-Money::fromYuan(10'000'000'000'000)), QStringLiteral("-10000000000000"));
    // The smallest qint64 has no positive counterpart, so code that negates the amount to get its
    // digits would overflow here.
    EXPECT_EQ(capitalMoneyText(Money::fromFen(std::numeric_limits<qint64>::min())), QStringLiteral("-92233720368547758.08"));
}

// The tests rely on these values: payment receipts show the date 10 March as it stands, reprints
// show the year total of 120, and batch receipts work from the arrears. Tests that need other
// values change their own copy.
SubscriberRecord household()
{
    SubscriberRecord r;
    r.name = QStringLiteral("张三");
    r.address = QStringLiteral("东村3号");
    r.paidUntil = QDateTime(QDate(2009, 3, 10), QTime(0, 0));
    r.arrears = yuan(25);
    r.yearTotal = yuan(120);
    return r;
}

const QDate kToday(2009, 1, 5);

TEST(ReceiptLayout, PaymentVariantWritesEveryCellAndShape)
{
    PrintGrid grid(6, 4);
    layOutReceipt(grid, paymentReceipt(household(), yuan(30), kToday));

    EXPECT_EQ(grid.cellText(1, 2), QStringLiteral(" 收         据"));
    EXPECT_EQ(grid.cellText(3, 1), QStringLiteral("    收到"));
    EXPECT_EQ(grid.cellText(3, 2), QStringLiteral("张三"));
    EXPECT_EQ(grid.cellText(3, 3), QStringLiteral("用户地址  东村3号"));
    EXPECT_EQ(grid.cellText(4, 1), QStringLiteral("人民币大写"));
    // The capitals show the 30 just paid, not the arrears of 25 in the record.
    EXPECT_EQ(grid.cellText(4, 2), QStringLiteral("叁拾元整"));
    EXPECT_EQ(grid.cellText(5, 1), QStringLiteral(" 收视费缴至2009年3月10日"));
    EXPECT_EQ(grid.cellText(6, 3), QStringLiteral("2009年1月5日"));
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(grid.cellText(2, c), QString());

    // A block is row, column, number of rows, number of columns: {3, 3, 1, 2} joins columns 3 and
    // 4 of row 3. The lists are compared in order, so the order of merging counts too.
    const QList<GridBlock> expected{{3, 3, 1, 2}, {1, 2, 1, 2}, {2, 1, 1, 4}, {4, 2, 1, 3}, {5, 1, 1, 4}, {6, 3, 1, 2}};
    EXPECT_EQ(grid.merges(), expected);
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(grid.attribute(r, c), 5);
    // The height is 1.2 times that of the heading row with the fraction dropped, so the test has
    // to cut it in the same way.
    const int rowHeight = int(grid.rowHeight(1) * 1.2);
    for (int r = 2; r <= 6; ++r)
        EXPECT_EQ(grid.rowHeight(r), rowHeight);
}

// The number takes the empty row under the heading and moves no cell; a reprint
// marks it, a receipt without one leaves the row empty again.
TEST(ReceiptLayout, TheNumberStandsUnderTheHeading)
{
    PrintGrid grid(6, 4);
    Receipt numbered = paymentReceipt(household(), yuan(30), kToday);
    // The number is padded with zeros to eight digits.
    numbered.number = 42;
    layOutReceipt(grid, numbered);
    EXPECT_EQ(grid.cellText(2, 1), QStringLiteral("No.00000042"));
    EXPECT_EQ(grid.blockAt(2, 1), (GridBlock{2, 1, 1, 4}));
    Receipt reprint = reprintReceipt(household(), kToday);
    reprint.number = 42;
    layOutReceipt(grid, reprint);
    EXPECT_EQ(grid.cellText(2, 1), QStringLiteral("No.00000042 补打"));
    // The slip has no number, so row 2 must lose the text of the reprint before it. The payment
    // receipt laid out next must in turn clear 冲正 from the heading row.
    layOutReceipt(grid, reversalSlip(household(), yuan(-30), kToday));
    EXPECT_EQ(grid.cellText(1, 1), QStringLiteral("冲正"));
    EXPECT_EQ(grid.cellText(2, 1), QString());
    EXPECT_EQ(grid.cellText(4, 2), QStringLiteral("负叁拾元整"));
    layOutReceipt(grid, paymentReceipt(household(), yuan(30), kToday));
    EXPECT_EQ(grid.cellText(1, 1), QString());
}

TEST(ReceiptLayout, ReprintShowsTheYearsTotalAcrossTheRowAndAPaymentAfterItSplitsTheRowAgain)
{
    PrintGrid grid(6, 4);
    layOutReceipt(grid, reprintReceipt(household(), kToday));
    EXPECT_EQ(grid.cellText(4, 1), QStringLiteral("累计人民币大写：   壹佰贰拾元整"));
    // blockAt gives the whole block for a cell inside it, so asking for column 3 finds the block
    // that starts in column 1.
    EXPECT_EQ(grid.blockAt(4, 3), (GridBlock{4, 1, 1, 4}));
    EXPECT_EQ(grid.cellText(5, 1), QStringLiteral(" 收视费缴至2009年3月10日"));

    SubscriberRecord other = household();
    other.name = QStringLiteral("李四");
    layOutReceipt(grid, paymentReceipt(other, yuan(0.5), kToday));
    EXPECT_EQ(grid.cellText(3, 2), QStringLiteral("李四"));
    EXPECT_EQ(grid.cellText(4, 1), QStringLiteral("人民币大写"));
    EXPECT_EQ(grid.cellText(4, 2), QStringLiteral("伍角整"));
    // The full-width block of the reprint has to be undone: the label gets column 1 back and the
    // amount gets columns 2 to 4. Otherwise the amount would lie hidden under the old merge.
    EXPECT_EQ(grid.blockAt(4, 1), (GridBlock{4, 1, 1, 1}));
    EXPECT_EQ(grid.blockAt(4, 3), (GridBlock{4, 2, 1, 3}));
}

struct BatchCase {
    double arrears;
    QDate paidUntilShown;
    const char *amount;
};

class BatchReceipt : public testing::TestWithParam<BatchCase> {};

// Fee 10, paid until 2009-03-10.
TEST_P(BatchReceipt, ShowsTheArrearsAndTheDateTheyPayUpTo)
{
    SubscriberRecord r = household();
    r.arrears = yuan(GetParam().arrears);
    PrintGrid grid(6, 4);
    layOutReceipt(grid, batchReceipt(r, yuan(10), kToday));
    EXPECT_EQ(grid.cellText(4, 2), QString::fromUtf8(GetParam().amount));
    EXPECT_EQ(grid.cellText(5, 1), QStringLiteral(" 收视费缴至") + QStringLiteral("%1年%2月%3日")
                                       .arg(GetParam().paidUntilShown.year())
                                       .arg(GetParam().paidUntilShown.month())
                                       .arg(GetParam().paidUntilShown.day()));
}

// The arrears are divided by the fee and cut to whole months: 25 pays two, from 10 March to 10
// May, -5 moves nothing, and -15 goes back one month to 10 February. The amount shown keeps the
// part that pays no full month.
INSTANTIATE_TEST_SUITE_P(Receipts, BatchReceipt, testing::Values(
    BatchCase{25, QDate(2009, 5, 10), "贰拾伍元整"},
    BatchCase{0, QDate(2009, 3, 10), "零元整"},
    BatchCase{-5, QDate(2009, 3, 10), "负伍元整"},
    BatchCase{-15, QDate(2009, 2, 10), "负壹拾伍元整"}));

TEST(MonthsPaidFor, CutsTowardZero)
{
    EXPECT_EQ(monthsPaidFor(yuan(30), yuan(10)), 3);
    EXPECT_EQ(monthsPaidFor(yuan(39.99), yuan(10)), 3);
    EXPECT_EQ(monthsPaidFor(yuan(-15), yuan(10)), -1);
    EXPECT_EQ(monthsPaidFor(yuan(-5), yuan(10)), 0);
    // A fee kept as a single-precision field value.
    const Money fee = yuan(double(7.2f));
    // Three fees of 7.2 make 21.6, so 21.59 is one fen short and pays only two months.
    EXPECT_EQ(monthsPaidFor(yuan(21.59), fee), 2);
    EXPECT_EQ(monthsPaidFor(yuan(21.6), fee), 3);
    // A fee of zero pays for no months instead of dividing by zero.
    EXPECT_EQ(monthsPaidFor(yuan(10), Money()), 0);
    // February 2009 has no 31st, so the date stops at the last day of the month.
    EXPECT_EQ(movedByMonths(QDateTime(QDate(2009, 1, 31), QTime()), 1).date(), QDate(2009, 2, 28));
}

} // namespace
