/*
 * Takes payments at the desk for two households and checks how the year's money up to a given day
 * is grouped by method, both as lines and as text.
 */
#include "reports/methodledger.h"

#include "billing/paymentfixture.h"
#include "support/money.h"

using namespace vendrel;
using test::PaymentFixture;

namespace {

TEST(MethodLedger, TheYearsMoneyByMethodAndNoLinesWhileAllCameAsCash)
{
    PaymentFixture f;
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30")).isOk());
    EXPECT_TRUE(yearMethodLines(f.db(), f.clock.today()).value().empty());
    EXPECT_TRUE(methodLinesText({}).isEmpty());

    f.office->setCurrentRecord(PaymentFixture::kLi);
    // The kind is Cash here too; the method named in the details is what gives this money its own
    // line.
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("20.5"),
                            {QStringLiteral("支付宝"), QStringLiteral("2009052022001"), {}})
                    .isOk());
    f.clock.set(f.clock.now().addDays(1)); // tomorrow's money is not in today's ledger
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("10")).isOk());

    // Asks for the day before the moved clock. With the later 10 yuan counted, the cash line would
    // read 2 payments and 40 yuan.
    const std::vector<MethodLine> lines = yearMethodLines(f.db(), f.clock.today().addDays(-1)).value();
    EXPECT_EQ(lines, (std::vector<MethodLine>{{kCashMethod, 1, yuan(30), {}}, {QStringLiteral("支付宝"), 1, yuan(20.5), {}}}));
    EXPECT_EQ(methodLinesText(lines), QStringLiteral("\r\n\r\n本年按收款方式:\r\n现金: 1笔，30元\r\n支付宝: 1笔，20.5元"));
}

} // namespace
