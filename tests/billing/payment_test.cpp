/*
 * Checks the payment rules as plain computations: no database is opened, and a test hands over a
 * record, the typed text, a fee and a fixed time and inspects what comes back. cashPosting() and
 * annualPosting() return the changed record, the amount and the log line side by side. The
 * expected record starts as a copy of the input and gets just the fields that may move, so
 * comparing whole records also catches a field changed by accident. Refusals are checked through
 * the message, and both kinds of payment must refuse the same typed texts.
 */
#include "billing/payment.h"

#include "billing/months.h"
#include "common/textconv.h"
#include "support/money.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Has a time of day, unlike the dates from day(), so a paymentDate cut to midnight would fail the
// comparison.
const QDateTime kNow(QDate(2009, 5, 20), QTime(10, 15, 30));
const QString kRole = QStringLiteral("操作员1");

// Fills the fields a cash posting must leave alone (rollover, remarks, an earlier log entry) with
// real values, because a field cleared by mistake would go unnoticed if it had been empty already.
SubscriberRecord household(QDateTime paidUntil, double arrears, double yearTotal)
{
    SubscriberRecord r;
    r.name = QStringLiteral("张三");
    r.address = QStringLiteral("东庄一组");
    r.userNumber = QStringLiteral("001");
    r.paidUntil = paidUntil;
    r.arrears = yuan(arrears);
    r.yearTotal = yuan(yearTotal);
    r.rollover = day(2009, 4, 10);
    r.remarks = QStringLiteral("报停");
    r.paymentLog = QStringLiteral("\r\n    2009年1月5日该户缴费:20元  经办人:管理员");
    return r;
}

TEST(CashAmounts, ThirtySixMultiplesInMoneyText)
{
    // Fees are stored as single floats: 7.2 reads back as 7.19999980926513671875.
    EXPECT_EQ(cashAmountTexts(yuan(10)).first(), QStringLiteral("10"));
    EXPECT_EQ(cashAmountTexts(yuan(10)).last(), QStringLiteral("360"));
    // Index i holds i + 1 times the fee: index 2 at 7.2 is 3 × 7.2 = 21.6, and index 25 at 1.2 is
    // 26 × 1.2 = 31.2.
    EXPECT_EQ(cashAmountTexts(yuan(float(7.2)))[2], QStringLiteral("21.6"));
    EXPECT_EQ(cashAmountTexts(yuan(float(1.2)))[25], QStringLiteral("31.2"));
    EXPECT_EQ(cashAmountTexts(yuan(float(0.05)))[1], QStringLiteral("0.1"));
    EXPECT_EQ(cashAmountTexts(yuan(float(33.33))).size(), kCashAmountCount);
}

TEST(CashPosting, MovesPaidUntilByWholeMonthsAndTheAmountOffTheArrears)
{
    // The months paid are the whole fees in the amount: 30 at a fee of 10 moves 10 March to 10
    // June and takes arrears of 25 to -5, a credit. 25 pays two months and 5 pays none, yet the
    // full amount comes off the arrears in both rows.
    const struct {
        QDateTime paidUntil;
        double arrears;
        QString amountText;
        double fee;
        QDateTime wantPaidUntil;
        double wantArrears;
    } cases[] = {
        {day(2009, 3, 10), 25, QStringLiteral("30"), 10, day(2009, 6, 10), -5},
        {day(2009, 3, 10), 25, QStringLiteral("25"), 10, day(2009, 5, 10), 0},   // the part below a fee moves no date
        {day(2009, 3, 10), 25, QStringLiteral("5"), 10, day(2009, 3, 10), 20},
        {day(2009, 1, 31), 10, QStringLiteral("10"), 10, day(2009, 2, 28), 0},   // a day the month lacks
        {day(2009, 11, 10), 0, QStringLiteral("30"), 10, day(2010, 2, 10), -30}, // across the year
        {day(2009, 3, 10), 0, QStringLiteral("21.6"), float(7.2), day(2009, 6, 10), -21.6},
    };
    for (const auto &c : cases) {
        const SubscriberRecord before = household(c.paidUntil, c.arrears, 20);
        const Result<Posting> posting = cashPosting(before, c.amountText, yuan(c.fee), kNow, kRole);
        ASSERT_TRUE(posting.isOk()) << posting.message().toStdString();
        SubscriberRecord want = before;
        want.paidUntil = c.wantPaidUntil;
        want.arrears = yuan(c.wantArrears);
        want.yearTotal = yuan(20 + toNumber(c.amountText));
        want.paymentDate = kNow;
        want.handler = kRole;
        // Everything else, the rollover date and the remarks too, stays as it was.
        EXPECT_EQ(posting->record, want) << c.amountText.toStdString();
        EXPECT_EQ(posting->amount, yuan(toNumber(c.amountText)));
        EXPECT_EQ(posting->logEntry,
                  QStringLiteral("\r\n    2009年5月20日该户缴费:") + c.amountText + QStringLiteral("元  经办人:操作员1"));
    }
}

TEST(AnnualPosting, PaysToTheYearEndWhateverTheAmount)
{
    // Arrears of 35 are cleared outright, not reduced by the amount: paying 1 still leaves 0, and
    // the year's total goes from 20 to 21. The last row pays on 31 December itself and must stay
    // within that year.
    const struct {
        QDateTime now;
        QString amountText;
        double wantTotal;
    } cases[] = {
        {kNow, QStringLiteral("100"), 120},
        {kNow, QStringLiteral("1"), 21},
        {QDateTime(QDate(2009, 12, 31), QTime(16, 0)), QStringLiteral("120"), 140},
    };
    for (const auto &c : cases) {
        const SubscriberRecord before = household(day(2009, 3, 31), 35, 20);
        const Result<Posting> posting = annualPosting(before, c.amountText, c.now, kRole);
        ASSERT_TRUE(posting.isOk()) << posting.message().toStdString();
        SubscriberRecord want = before;
        want.paidUntil = day(2009, 12, 31);
        // Unlike a cash payment, an annual one moves the rollover date together with paidUntil.
        want.rollover = day(2009, 12, 31);
        want.arrears = Money();
        want.yearTotal = yuan(c.wantTotal);
        want.paymentDate = c.now;
        want.handler = kRole;
        EXPECT_EQ(posting->record, want) << c.amountText.toStdString();
        EXPECT_EQ(posting->logEntry, QStringLiteral("\r\n    ") + dateText(c.now)
                                         + QStringLiteral("该户全年一次性缴费:") + c.amountText
                                         + QStringLiteral("元  经办人:操作员1"));
    }
}

TEST(PaymentInput, AmountsThatAreNoNumberAreRefusedNamingTheBox)
{
    const SubscriberRecord before = household(day(2009, 3, 10), 25, 20);
    for (const QString &text : {QStringLiteral("abc"), QStringLiteral("12元"), QStringLiteral(" "), QStringLiteral("inf")}) {
        for (const Result<Posting> &posting : {cashPosting(before, text, yuan(10), kNow, kRole),
                                               annualPosting(before, text, kNow, kRole)}) {
            ASSERT_FALSE(posting.isOk()) << text.toStdString();
            EXPECT_EQ(posting.code(), StatusCode::RefusedInput);
            EXPECT_EQ(posting.message(), amountRefusedMessage(text));
            EXPECT_TRUE(posting.message().contains(QStringLiteral("“缴费”框")));
        }
    }
}

TEST(PaymentInput, AmountsNotAboveZeroNotToTheFenOrBeyondTheFieldAreRefused)
{
    // A phrase in the message tells which rule refused the text. 1e12 is turned down as no amount,
    // not as too large, while the written-out 999999999999 is too large. 131072.01 is one fen
    // above the limit, and its year's total starts at 0 so that the amount alone goes over.
    const struct {
        QString typed;
        double yearTotalBefore;
        const char *says;
    } cases[] = {
        {QStringLiteral("-50"), 20, "不大于0"},
        {QStringLiteral("0"), 20, "不大于0"},
        {QStringLiteral("0.00"), 20, "不大于0"},
        {QStringLiteral("1e12"), 20, "不是金额"},
        {QStringLiteral("12.345"), 20, "超过两位小数"},
        {QStringLiteral("131072.01"), 0, "太大"},
        {QStringLiteral("999999999999"), 0, "太大"},
    };
    for (const auto &c : cases) {
        const SubscriberRecord before = household(day(2009, 3, 10), 25, c.yearTotalBefore);
        for (const Result<Posting> &posting : {cashPosting(before, c.typed, yuan(10), kNow, kRole),
                                               annualPosting(before, c.typed, kNow, kRole)}) {
            ASSERT_FALSE(posting.isOk()) << c.typed.toStdString();
            EXPECT_EQ(posting.code(), StatusCode::RefusedInput);
            EXPECT_TRUE(posting.message().contains(QString::fromUtf8(c.says))) << posting.message().toStdString();
        }
    }
    // The largest storable amount itself is taken, and trailing zeros say nothing.
    EXPECT_TRUE(annualPosting(household(day(2009, 3, 10), 0, 0), QStringLiteral("131072"), kNow, kRole).isOk());
    // The zero in the third decimal place is no fraction of a fen, so the text gives 2160 fen, and
    // the log shows 21.6 instead of what was typed.
    const Result<Posting> zeros = cashPosting(household(day(2009, 3, 10), 0, 0), QStringLiteral("21.600"),
                                              yuan(float(7.2)), kNow, kRole);
    ASSERT_TRUE(zeros.isOk());
    EXPECT_EQ(zeros->amount, Money::fromFen(2160));
    EXPECT_TRUE(zeros->logEntry.contains(QStringLiteral("该户缴费:21.6元")));
}

TEST(PaymentInput, MoreThanTwoYearsOfFeesAsksFirst)
{
    // The threshold is 24 fees, 24 × 10 = 240, which itself passes without a question; one fen
    // more asks.
    EXPECT_FALSE(amountNeedsConfirmation(yuan(240), yuan(10)));
    EXPECT_TRUE(amountNeedsConfirmation(yuan(240.01), yuan(10)));
}

TEST(CollectionVisit, LogsTheTypedDateAndRefusesWhatIsNoDate)
{
    // Eight digits and the written-out form are both taken, and the entry shows the date without
    // leading zeros: 20020101 becomes 2002年1月1日. 20021301 has the right length but no such month.
    const struct {
        QString typed;
        QString entry; // empty: refused
    } cases[] = {
        {QStringLiteral("20020101"), QStringLiteral("\r\n    2002年1月1日已催收过此户")},
        {QStringLiteral("2009年5月3日"), QStringLiteral("\r\n    2009年5月3日已催收过此户")},
        {QStringLiteral("20021301"), {}},
        {QStringLiteral("昨天"), {}},
        {QStringLiteral("  "), {}},
        {QStringLiteral("00090310"), {}}, // the year 9
        {QStringLiteral("20600101"), {}}, // more than 50 years ahead
    };
    for (const auto &c : cases) {
        const Result<QString> entry = collectionVisit(c.typed, kNow.date());
        if (c.entry.isEmpty()) {
            ASSERT_FALSE(entry.isOk()) << c.typed.toStdString();
            EXPECT_TRUE(entry.message().contains(QStringLiteral("“催收日期”"))) << entry.message().toStdString();
        } else {
            ASSERT_TRUE(entry.isOk()) << c.typed.toStdString();
            EXPECT_EQ(*entry, c.entry);
        }
    }
}

} // namespace
