// The monthly rollover: the rule on one record as a table, and the run over the
// subscriber database with its tally, its one transaction and its failure.
#include "billing/rollover.h"

#include "billing/suspension.h"
#include "rolloverfixture.h"
#include "storage/journal.h"
#include "support/money.h"

#include <QFile>

using namespace vendrel;

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

const QDateTime kEmpty = emptyDate();

} // namespace

// The rule has two steps. Thirty full days, to the second, must have passed since the reference
// date; then months are counted by the calendar, whatever the day. From 31 December 2008 to 2
// February 2009 is 33 days and two month changes, so 60 is charged. From 1 to 31 January is 30
// days but no month change, so the outcome is Charged with 0 and the date stays. An empty rollover
// falls back on paidUntil; with neither, a household that isn't suspended is passed over.
TEST(RolloverRule, ChargesWholeCalendarMonthsOnceThirtyDaysHavePassed)
{
    const struct {
        const char *what;
        QDateTime rollover;
        QDateTime paidUntil;
        QString remarks;
        double fee;
        QDateTime now;
        RolloverOutcome outcome;
        // In yuan, added to the arrears of 5 that every case starts with. For the fee of 7.2 the
        // three months' product is rounded to single precision, which is why the table spells out
        // the cast.
        double charge;
        // For a charge, the old reference moved on by the months counted, not the time of the run,
        // so the household keeps its day. A day the month lacks becomes its last: 31 December plus
        // two months gives 28 February 2009. A suspended household takes now instead.
        QDateTime rolloverAfter;
    } cases[] = {
        {"30 days: one month", at(2009, 1, 15), kEmpty, {}, 30, at(2009, 2, 14, 9, 30),
         RolloverOutcome::Charged, 30, at(2009, 2, 15)},
        {"29 days: not yet", at(2009, 1, 15), kEmpty, {}, 30, at(2009, 2, 13, 9, 30),
         RolloverOutcome::NotDue, 0, at(2009, 1, 15)},
        {"exactly 30 days to the second", at(2009, 1, 15, 9, 30), kEmpty, {}, 30, at(2009, 2, 14, 9, 30),
         RolloverOutcome::Charged, 30, at(2009, 2, 15, 9, 30)},
        {"one second short of 30 days", at(2009, 1, 15, 9, 30, 1), kEmpty, {}, 30, at(2009, 2, 14, 9, 30),
         RolloverOutcome::NotDue, 0, at(2009, 1, 15, 9, 30, 1)},
        {"over the year end: two months", at(2008, 12, 31), kEmpty, {}, 30, at(2009, 2, 2),
         RolloverOutcome::Charged, 60, at(2009, 2, 28)},
        {"31 January on: the day the month has", at(2009, 1, 31), kEmpty, {}, 30, at(2009, 3, 2),
         RolloverOutcome::Charged, 60, at(2009, 3, 31)},
        {"31 March plus one month", at(2009, 3, 31), kEmpty, {}, 30, at(2009, 4, 30, 8),
         RolloverOutcome::Charged, 30, at(2009, 4, 30)},
        {"1st to 31st: counted, nothing charged", at(2009, 1, 1), kEmpty, {}, 30, at(2009, 1, 31, 9, 30),
         RolloverOutcome::Charged, 0, at(2009, 1, 1)},
        {"reference in the future", at(2009, 12, 31), kEmpty, {}, 30, at(2009, 6, 15),
         RolloverOutcome::NotDue, 0, at(2009, 12, 31)},
        {"never charged: from the paid-until date", kEmpty, at(2009, 3, 10), {}, 30, at(2009, 6, 20),
         RolloverOutcome::Charged, 90, at(2009, 6, 10)},
        {"转 wins over the paid-until date", at(2009, 5, 10), at(2009, 1, 10), {}, 30, at(2009, 6, 20),
         RolloverOutcome::Charged, 30, at(2009, 6, 10)},
        {"fee with a fraction: single precision", at(2009, 3, 10), kEmpty, {}, 7.2, at(2009, 6, 20),
         RolloverOutcome::Charged, double(float(7.2 * 3)), at(2009, 6, 10)},
        {"suspended: 转 to now", at(2008, 1, 1), kEmpty, QStringLiteral("于2009年1月1日报停"), 30, at(2009, 6, 20, 9, 30),
         RolloverOutcome::Suspended, 0, at(2009, 6, 20, 9, 30)},
        {"marker after other text", kEmpty, kEmpty, QStringLiteral("欠费多次已报停"), 30, at(2009, 6, 20),
         RolloverOutcome::Suspended, 0, at(2009, 6, 20)},
        {"no reference date at all", kEmpty, kEmpty, {}, 30, at(2009, 6, 20),
         RolloverOutcome::NoReferenceDate, 0, kEmpty},
    };
    for (const auto &c : cases) {
        SubscriberRecord before;
        before.name = QStringLiteral("张三");
        before.arrears = yuan(5);
        before.rollover = c.rollover;
        before.paidUntil = c.paidUntil;
        before.remarks = c.remarks;
        const RolloverChange change = rolloverChange(before, false, yuan(c.fee), c.now);
        EXPECT_EQ(change.outcome, c.outcome) << c.what;
        EXPECT_EQ(change.after.arrears, yuan(5 + c.charge)) << c.what;
        EXPECT_EQ(change.after.rollover, c.rolloverAfter) << c.what;
        // Puts the two fields the rule may change back to their old values, so that one comparison
        // catches a change to any other field.
        SubscriberRecord rest = change.after;
        rest.arrears = before.arrears;
        rest.rollover = before.rollover;
        EXPECT_EQ(rest, before) << c.what << ": only arrears and 转 may change";
    }
}

TEST(RolloverRule, SystemRecordTakesNowWhateverItHolds)
{
    SubscriberRecord system;
    // One day before now, far short of the thirty days a household needs: the system record's date
    // moves all the same, and nothing is charged although a fee is given.
    system.rollover = at(2009, 6, 1);
    const QDateTime now = at(2009, 6, 2, 10, 5);
    const RolloverChange change = rolloverChange(system, true, yuan(30), now);
    EXPECT_EQ(change.outcome, RolloverOutcome::SystemRecord);
    EXPECT_EQ(change.after.rollover, now);
    EXPECT_EQ(change.after.arrears, Money());
}

class RolloverRun : public ::testing::Test, public test::RolloverFixture {};

TEST_F(RolloverRun, ChargesTalliesAndDatesTheSystemRecord)
{
    const QDateTime now = at(2009, 6, 20, 9, 30);
    // From 10 April to 20 June is two months, so the arrears become 12.5 + 60 = 72.5. The next
    // household has only a paid-until date, 10 March, and owes three months, 90.
    const int due = addHousehold({{sub::Rollover, at(2009, 4, 10)}, {sub::Arrears, 12.5}});
    const int fresh = addHousehold({{sub::PaidUntil, at(2009, 3, 10)}});
    const int notDue = addHousehold({{sub::Rollover, at(2009, 6, 1)}});
    const int suspended = addHousehold({{sub::Rollover, at(2009, 1, 1)}, {sub::Remarks, QStringLiteral("于2009年2月1日报停")}});
    const int undated = addHousehold({});

    const Result<RolloverTally> tally = runMonthlyRollover(db(), yuan(30), {QStringLiteral("管理员"), now});
    ASSERT_TRUE(tally.isOk()) << tally.message().toStdString();
    EXPECT_EQ(tally->charged, 2);
    EXPECT_EQ(tally->noReferenceDate, 1);

    // Closes the office and reads the files through a new handle, so changes that were never
    // committed would not show. The vector counts from 0 and records from 1, hence the - 1 below;
    // r[0] is the system record.
    const std::vector<SubscriberRecord> r = recordsOnDisk();
    EXPECT_EQ(r[0].rollover, now);
    EXPECT_EQ(r[due - 1].arrears, yuan(72.5));
    EXPECT_EQ(r[due - 1].rollover, at(2009, 6, 10));
    EXPECT_EQ(r[fresh - 1].arrears, yuan(90));
    EXPECT_EQ(r[fresh - 1].rollover, at(2009, 6, 10));
    EXPECT_EQ(r[fresh - 1].paidUntil, at(2009, 3, 10));
    EXPECT_EQ(r[notDue - 1].rollover, at(2009, 6, 1));
    EXPECT_EQ(r[suspended - 1].rollover, now);
    EXPECT_EQ(r[suspended - 1].arrears, yuan(0));
    EXPECT_EQ(r[undated - 1].arrears, yuan(0));
    EXPECT_TRUE(isEmptyDate(r[undated - 1].rollover));
}

TEST_F(RolloverRun, SecondRunInTheSameMonthChargesNobodyAgain)
{
    addHousehold({{sub::Rollover, at(2009, 4, 10)}});
    addHousehold({{sub::PaidUntil, at(2009, 5, 20)}});
    // This run moves the two references to 10 and 20 June. By the 28th only 18 and 8 days have
    // passed, so the second run finds nobody due.
    ASSERT_TRUE(runMonthlyRollover(db(), yuan(30), {QStringLiteral("管理员"), at(2009, 6, 20)}).isOk());
    const std::vector<SubscriberRecord> once = recordsOnDisk();

    const QDateTime later = at(2009, 6, 28);
    const Result<RolloverTally> again = runMonthlyRollover(db(), yuan(30), {QStringLiteral("管理员"), later});
    ASSERT_TRUE(again.isOk());
    EXPECT_EQ(again->charged, 0);
    EXPECT_EQ(rolloverMessage(*again), kRolloverNoneCharged);
    std::vector<SubscriberRecord> twice = recordsOnDisk();
    EXPECT_EQ(twice[0].rollover, later);
    // The system record gets the new date on every run. With that one field put back, the two
    // reads must agree completely.
    twice[0].rollover = once[0].rollover;
    EXPECT_EQ(twice, once);
}

TEST_F(RolloverRun, OnlyTheSystemRecordGetsTheDateAndTheNothingMessage)
{
    const QDateTime now = at(2009, 6, 20, 9, 30);
    const Result<RolloverTally> tally = runMonthlyRollover(db(), yuan(30), {QStringLiteral("管理员"), now});
    ASSERT_TRUE(tally.isOk());
    EXPECT_EQ(rolloverMessage(*tally), kRolloverNoneCharged);
    EXPECT_EQ(recordsOnDisk()[0].rollover, now);
}

TEST(RolloverMessage, NamesThePassedOverHouseholdsOnlyWhenThereAreAny)
{
    // The two numbers are the charged households and those without a reference date. Whether the
    // first is zero picks the opening line; the second is quoted in a line of its own, left out
    // when it is zero.
    EXPECT_EQ(rolloverMessage({3, 0}), QStringLiteral("本月月租已转"));
    EXPECT_EQ(rolloverMessage({0, 0}), QStringLiteral("结转失败,或者本月月租已结转"));
    EXPECT_TRUE(rolloverMessage({3, 2}).startsWith(QStringLiteral("本月月租已转\n另有2户")));
    EXPECT_TRUE(rolloverMessage({0, 1}).startsWith(QStringLiteral("结转失败,或者本月月租已结转\n另有1户")));
}

TEST_F(RolloverRun, AFailedWriteLeavesEverybodyAsTheyWere)
{
    for (int i = 0; i < 4; ++i)
        addHousehold({{sub::Rollover, at(2009, 4, 10)}, {sub::Arrears, 10}});
    // Taken before writes are refused. The households are records 2 to 5, so the run fails at the
    // third of them with two already changed, and only a rollback can make the last comparison
    // hold.
    const std::vector<SubscriberRecord> before = recordsOnDisk();
    failWritesTo(4); // records 2 and 3 are charged first

    const Result<RolloverTally> tally = runMonthlyRollover(db(), yuan(30), {QStringLiteral("管理员"), at(2009, 6, 20)});
    ASSERT_FALSE(tally.isOk());
    EXPECT_NE(tally.message(), QString());
    EXPECT_EQ(recordsOnDisk(), before);
}

TEST_F(RolloverRun, CancelledHalfwayLeavesEverybodyAndTheJournalAsTheyWere)
{
    for (int i = 0; i < 6; ++i)
        addHousehold({{sub::Rollover, at(2009, 4, 10)}, {sub::Arrears, 10}});
    const std::vector<SubscriberRecord> before = recordsOnDisk();
    std::vector<std::pair<int, int>> told;
    // Returning false asks the run to stop. The run reports 0 before the first record and then
    // after each one, so the refusal at 4 comes with four of the seven records done: the system
    // record and three of the six households.
    const Progress cancelAtFour = [&told](int done, int total) {
        told.emplace_back(done, total);
        return done < 4;
    };

    const Result<RolloverTally> tally =
        runMonthlyRollover(db(), yuan(30), {QStringLiteral("管理员"), at(2009, 6, 20)}, cancelAtFour);
    ASSERT_FALSE(tally.isOk());
    EXPECT_TRUE(rolloverFailedMessage(tally.status()).contains(QStringLiteral("已取消")));
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 7}}));
    EXPECT_EQ(recordsOnDisk(), before);
    // The journal entries have to go the same way as the charges: cancelling leaves neither.
    EXPECT_TRUE(journalOfDay(db(), QDate(2009, 6, 20))->empty());
}

TEST_F(RolloverRun, ListsExactlyThePassedOverHouseholds)
{
    addHousehold({{sub::Name, QStringLiteral("有日期")}, {sub::PaidUntil, at(2009, 3, 10)}});
    addHousehold({{sub::Name, QStringLiteral("无日期")}, {sub::UserNumber, QStringLiteral("A7")}});
    addHousehold({{sub::Name, QStringLiteral("报停户")}, {sub::Remarks, QStringLiteral("于2009年2月1日报停")}});
    const QDateTime now = at(2009, 6, 20);
    ASSERT_TRUE(runMonthlyRollover(db(), yuan(30), {QStringLiteral("管理员"), now}).isOk());
    db().go(3);

    // After the run the dated and the suspended household both have a rollover date, so only the
    // second household is left without one. The list is a database file of its own with no system
    // record in it, hence a count of 1.
    ASSERT_TRUE(writeNoReferenceDateList(db(), file(files::kList), now).isOk());
    EXPECT_EQ(db().recNo(), 3);
    auto list = RecordDb::open(file(files::kList));
    ASSERT_TRUE(list.isOk());
    ASSERT_EQ((*list)->recordCount(), 1);
    (*list)->first();
    EXPECT_EQ((*list)->text((*list)->fieldNumber(QStringLiteral("用户名称"))), QStringLiteral("无日期"));
    EXPECT_EQ((*list)->text((*list)->fieldNumber(QStringLiteral("用户编号"))), QStringLiteral("A7"));
}

// Suspended in March, reopened on 10 June: July's rollover charges one month from
// the reopening, not the months since the suspension or the last charge.
TEST_F(RolloverRun, AfterReopeningChargingRestartsFromTheReopeningDate)
{
    const int household = addHousehold({{sub::Rollover, at(2009, 2, 10)}, {sub::Arrears, 0}});
    // applySuspension takes no record number and works on the current record, so the position is
    // set again before each call; a run in between walks the records.
    ASSERT_TRUE(db().go(household));
    ASSERT_TRUE(applySuspension(db(), SuspensionJob::Suspend, QDate(2009, 3, 1), {QStringLiteral("管理员"), QDateTime(QDate(2009, 3, 1), QTime(9, 0))}).isOk());
    ASSERT_TRUE(runMonthlyRollover(db(), yuan(30), {QStringLiteral("管理员"), at(2009, 4, 20)}).isOk());
    ASSERT_TRUE(runMonthlyRollover(db(), yuan(30), {QStringLiteral("管理员"), at(2009, 5, 20)}).isOk());
    EXPECT_EQ(record(household).arrears, yuan(0));

    ASSERT_TRUE(db().go(household));
    ASSERT_TRUE(applySuspension(db(), SuspensionJob::Reopen, QDate(2009, 6, 10), {QStringLiteral("管理员"), QDateTime(QDate(2009, 6, 10), QTime(9, 0))}).isOk());
    // Fifteen days after the reopening nothing is due. Had the reference stayed at 20 May, where
    // the last run under suspension put it, 36 days would have passed and 30 been charged.
    ASSERT_TRUE(runMonthlyRollover(db(), yuan(30), {QStringLiteral("管理员"), at(2009, 6, 25)}).isOk());
    EXPECT_EQ(record(household).arrears, yuan(0));
    ASSERT_TRUE(runMonthlyRollover(db(), yuan(30), {QStringLiteral("管理员"), at(2009, 7, 15)}).isOk());
    const SubscriberRecord after = record(household);
    EXPECT_EQ(after.arrears, yuan(30));
    EXPECT_EQ(after.rollover, at(2009, 7, 10));
}

// A charge beyond what the arrears field holds, or a household holding a value no
// office has, stops the whole run before anything is stored or journalled, and the
// operator is told which household.
TEST(RolloverBounds, AChargeBeyondTheFieldOrAValueNoOfficeHasStopsTheRunAndNamesTheHousehold)
{
    // A date in its stored form, milliseconds counted from Julian day 0, as text to be put into
    // the UPDATE below.
    const QByteArray year9 = QByteArray::number(QDate(9, 1, 1).toJulianDay() * 86400000LL);
    const struct {
        const char *what;
        FieldValues household;
        // An assignment for the UPDATE's SET clause, such as c7 = 1e39; when empty, the household
        // stays as addHousehold stored it.
        QByteArray stored; // set behind the program's back on the household's record, if any
        // The sums at this test's fee of 100: 131000 plus two months is 131200, and January 1900
        // to June 2009 is 109 * 12 + 5 = 1313 months, or 131300. Both go past the bound of 131072.
        QString named;
    } cases[] = {
        {"arrears near the bound", {{sub::Name, QStringLiteral("张三")}, {sub::UserNumber, QStringLiteral("DZ001")},
                                    {sub::Rollover, at(2009, 4, 10)}, {sub::Arrears, 131000}},
         {}, QStringLiteral("用户“张三”（用户编号DZ001）要结转2个月的月租，欠费将达到131200元，超出一项金额最多能存的131072元")},
        {"paid-until in 1900", {{sub::Name, QStringLiteral("李四")}, {sub::PaidUntil, at(1900, 1, 1)}}, {},
         QStringLiteral("用户“李四”要结转1313个月的月租，欠费将达到131300元")},
        {"paid-until in the year 9", {{sub::Name, QStringLiteral("王五")}}, "c6 = " + year9,
         QStringLiteral("（王五）的“收视结止”是9年1月1日，不在1900年至2199年之间")},
        {"arrears of 1e39", {{sub::Name, QStringLiteral("赵六")}, {sub::Rollover, at(2009, 4, 10)}}, "c7 = 1e39",
         QStringLiteral("（赵六）的“欠费金额”超出了一项金额最多能存的131072元")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::RolloverFixture f;
        // With a good household ahead of the bad one and another behind it, a run that stored as
        // it went would leave its mark on the files.
        f.addHousehold({{sub::Rollover, at(2009, 4, 10)}, {sub::Arrears, 10}}); // charged before it
        const int household = f.addHousehold(c.household);
        f.addHousehold({{sub::Rollover, at(2009, 4, 10)}});
        if (!c.stored.isEmpty())
            f.storeBehindTheProgram("UPDATE records SET " + c.stored + " WHERE id = " + QByteArray::number(household));
        const auto before = f.pairBytes();

        const Result<RolloverTally> tally = runMonthlyRollover(f.db(), yuan(100), {QStringLiteral("管理员"), at(2009, 6, 20)});
        EXPECT_FALSE(tally.isOk());
        const QString message = rolloverFailedMessage(tally.status());
        EXPECT_TRUE(message.startsWith(QStringLiteral("月租结转没有完成"))) << message.toStdString();
        EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
        EXPECT_TRUE(f.pairBytes() == before) << "nothing stored, nothing journalled";
    }
}
