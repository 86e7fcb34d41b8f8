// The fee columns a list of households can show: each household's main-set class
// and its monthly due on the day, by its id.
#include "reports/feecolumns.h"

#include "support/money.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

QDate day(int y, int m, int d)
{
    return QDate(y, m, d);
}

// 标准 at 20, 城镇 at 25 (28 from 2027-01-05), a second set 站配副机 at 13.
FeeBook book()
{
    // The rows are kept so that each rule shows as its own amount. Household 99 has no row at all
    // and still comes out in the standard class at 20.
    FeeTables t;
    t.classes = {{kStandardClass, kStandardClassName, false}, {2, QStringLiteral("城镇"), false},
                 {3, QStringLiteral("站配副机"), true}};
    // A class may have several prices, each holding until the next one's day: class 2 costs 25 on
    // 2027-01-04 and 28 on 2027-01-05.
    t.prices = {{kStandardClass, QDate(), yuan(20)}, {2, day(2026, 1, 1), yuan(25)}, {2, day(2027, 1, 5), yuan(28)},
                {3, day(2026, 1, 1), yuan(13)}};
    // A share relief lowers the due by its percentage, so household 13 pays 14 of 28. A relief's
    // last day still counts: household 14 owes 0 on 2026-12-31 and 20 on 2027-01-05.
    const Relief half{ReliefKind::Share, 50, day(2026, 1, 1), day(2027, 6, 30), QStringLiteral("证12")};
    const Relief free{ReliefKind::Free, 0, day(2026, 1, 1), day(2026, 12, 31), {}};
    // Household 12 has one extra set of class 3, which makes 28 + 13 = 41. Household 15 has two
    // rows, and the later one takes over on 2027-02-01.
    t.households = {{11, day(2026, 1, 1), 2},
                    {12, day(2026, 1, 1), 2, {{3, 1}}},
                    {13, day(2026, 1, 1), 2, {}, half},
                    {14, day(2026, 1, 1), kStandardClass, {}, free},
                    {15, day(2026, 1, 1), 2},
                    {15, day(2027, 2, 1), kStandardClass}};
    return FeeBook(std::move(t), yuan(20));
}

} // namespace

TEST(FeeColumns, ClassAndDueOfEachHouseholdOnTheDay)
{
    const FeeBook fees = book();
    const struct {
        const char *what;
        qint64 household;
        QDate day;
        const char *feeClass;
        double due;
    } cases[] = {
        {"no settings of its own", 99, day(2027, 1, 5), "标准", 20},
        {"a class, the day before its new price", 11, day(2027, 1, 4), "城镇", 25},
        {"a class at its new price from that day", 11, day(2027, 1, 5), "城镇", 28},
        {"a second set adds its price", 12, day(2027, 1, 5), "城镇", 41},
        {"half off the main set", 13, day(2027, 1, 5), "城镇", 14},
        {"a free relief that has ended", 14, day(2027, 1, 5), "标准", 20},
        {"a free relief in force", 14, day(2026, 12, 31), "标准", 0},
        {"the class of its settings in force that day", 15, day(2027, 1, 31), "城镇", 28},
        {"and after its next settings", 15, day(2027, 2, 1), "标准", 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const FeeStanding expected{QString::fromUtf8(c.feeClass), yuan(c.due)};
        EXPECT_EQ(feeStanding(fees, c.household, c.day), expected);
        // FeeStandings is built once for a day and then asked by id; it must agree with the single
        // lookup above.
        EXPECT_EQ(FeeStandings(fees, c.day).of(c.household), expected) << "worked out for a whole list";
    }
}
