// The rollover and new-year commands as the operator meets them: the messages and
// questions exactly, the main window refreshed or rewritten, the passed-over list
// shown, and failures told instead of a success message.
#include "billing/ui/rollovercommands.h"

#include "billing/newyear.h"
#include "billing/rollover.h"
#include "billing/rolloverfixture.h"
#include "support/fakemainview.h"

using namespace vendrel;

namespace {

// An invalid time given with a valid date makes Qt take midnight.
QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime());
}

// The rollover fixture is a base class, so its office is already built when the view below is
// created from it.
class RolloverCommands : public ::testing::Test, public test::RolloverFixture {
protected:
    // On 20 June a reference date of 10 May lies in the previous month, so exactly one month's
    // rent is due.
    void SetUp() override { clock.set(QDateTime(QDate(2009, 6, 20), QTime(9, 30))); }
    test::FakeMainView view{*office};
};

} // namespace

TEST_F(RolloverCommands, MonthlyRolloverTellsAndRefreshes)
{
    const int household = addHousehold({{sub::Rollover, at(2009, 5, 10)}});
    prompts.expectMessage(QStringLiteral("本月月租已转"));
    monthlyRolloverCommand(services, *office, view);
    EXPECT_EQ(view.refreshes.size(), 1u);
    EXPECT_TRUE(view.tablesOpened.isEmpty());
    // One month at the fixture's fee of 30 yuan.
    EXPECT_EQ(record(household).arrears, Money::fromYuan(30));
    EXPECT_EQ(record(1).rollover, clock.now());

    prompts.expectMessage(QStringLiteral("结转失败,或者本月月租已结转"));
    // The second run in the same month charges nothing, so arrears stay at 30, but the window is
    // refreshed again all the same.
    monthlyRolloverCommand(services, *office, view);
    EXPECT_EQ(record(household).arrears, Money::fromYuan(30));
    EXPECT_EQ(view.refreshes.size(), 2u);
}

TEST_F(RolloverCommands, HouseholdsWithoutAReferenceDateAreCountedAndListed)
{
    addHousehold({{sub::Rollover, at(2009, 5, 10)}});
    // Has no rollover date, so the months owed cannot be worked out and the household is passed
    // over, while the other one is still charged.
    addHousehold({{sub::Name, QStringLiteral("无日期")}});
    prompts.expectMessage(rolloverMessage({1, 1}));
    monthlyRolloverCommand(services, *office, view);
    EXPECT_TRUE(rolloverMessage({1, 1}).contains(QStringLiteral("1户")));
    EXPECT_EQ(view.refreshes.size(), 1u);
    // The passed-over households are written to the list file, which is then opened as a table of
    // households. The file is read back below and must hold just the one without a date.
    EXPECT_EQ(view.tablesOpened, QStringList{files::kList});
    EXPECT_EQ(view.tableRows, QList<TableRows>{TableRows::Households});
    auto list = RecordDb::open(file(files::kList));
    ASSERT_TRUE(list.isOk());
    EXPECT_EQ((*list)->recordCount(), 1);
}

TEST_F(RolloverCommands, AFailedRolloverIsToldAndChargesNobody)
{
    addHousehold({{sub::Rollover, at(2009, 5, 10)}});
    const int refused = addHousehold({{sub::Rollover, at(2009, 5, 10)}});
    const std::vector<SubscriberRecord> before = recordsOnDisk();
    // The second household is the one that fails, so the first comes before it in the database.
    // The comparison with the earlier snapshot shows that its charge did not stay behind.
    failWritesTo(refused);
    {
        // The same failure, to know the reason the message must carry.
        const Result<RolloverTally> probe = runMonthlyRollover(db(), Money::fromYuan(30), {QStringLiteral("管理员"), clock.now()});
        ASSERT_FALSE(probe.isOk());
        // The expected text is built from the status of a direct run that meets the same failure,
        // so the operator is told the actual reason. That run changes no record either.
        prompts.expectMessage(rolloverFailedMessage(probe.status()));
    }
    monthlyRolloverCommand(services, *office, view);
    // With nothing charged there is nothing new to show, so the main window is left alone.
    EXPECT_TRUE(view.refreshes.empty());
    EXPECT_EQ(recordsOnDisk(), before);
}

TEST_F(RolloverCommands, NewYearAsksFirstAndRewritesTheDetailText)
{
    const int household = addHousehold({{sub::YearTotal, 120}, {sub::InstallFee, 300}, {sub::Arrears, 15}});
    // Written out in full here, while the second round uses the constants, so a change to the
    // wording of the constants does not pass unnoticed.
    prompts.expectQuestion(QStringLiteral("新年结转后,本年累计收回数归零初装费归零,其他记录不变.要结转吗?"), false,
                           QStringLiteral("提醒询问："))
        .expectMessage(QStringLiteral("没有结转"));
    newYearRolloverCommand(services, *office, view);
    EXPECT_EQ(record(household).yearTotal, Money::fromYuan(120));

    prompts.expectQuestion(kNewYearQuestion, true, kNewYearTitle).expectMessage(QStringLiteral("新年结转完毕"));
    newYearRolloverCommand(services, *office, view);
    const SubscriberRecord after = record(household);
    // Only the year's total and the installation fee go to zero; the 15 yuan of arrears is carried
    // over.
    EXPECT_EQ(after.yearTotal, Money::fromYuan(0));
    EXPECT_EQ(after.installFee, Money::fromYuan(0));
    EXPECT_EQ(after.arrears, Money::fromYuan(15));
    // One rewrite over both runs.
    EXPECT_EQ(view.currentShown, 1);
}

TEST_F(RolloverCommands, AFailedNewYearIsToldAndResetsNobody)
{
    addHousehold({{sub::YearTotal, 120}});
    const int refused = addHousehold({{sub::YearTotal, 60}});
    const std::vector<SubscriberRecord> before = recordsOnDisk();
    failWritesTo(refused);
    // Runs the same rollover directly to learn the reason it fails with. The snapshot was taken
    // before it, so the final comparison covers both attempts.
    const Status why = runNewYearRollover(db(), {QStringLiteral("管理员"), clock.now()});
    ASSERT_FALSE(why.isOk());
    prompts.expectQuestion(kNewYearQuestion, true, kNewYearTitle).expectMessage(newYearFailedMessage(why));
    newYearRolloverCommand(services, *office, view);
    EXPECT_EQ(recordsOnDisk(), before);
}
