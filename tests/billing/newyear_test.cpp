// The new-year rollover: the yearly totals of every record go to 0, nothing else moves,
// and a failed run resets nobody.
#include "billing/newyear.h"

#include "rolloverfixture.h"
#include "storage/journal.h"

using namespace vendrel;

// Checks what the new-year rollover leaves on disk after a success, a failed write, a cancel and
// an out-of-range amount. The NewYearRun tests share a starting state of the system record and
// three households, the last one added with no values. Each takes its snapshot before the run and
// compares whole records afterwards, so a stray change to another field shows too. The bounds test
// builds a new fixture for each case and compares the pair's bytes instead.
class NewYearRun : public ::testing::Test, public test::RolloverFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db().go(1));
        ASSERT_TRUE(db().modify({{sub::InstallFee, 1}, {sub::YearTotal, 2}}).isOk()); // the system record too
        addHousehold({{sub::InstallFee, 300}, {sub::YearTotal, 120}, {sub::Arrears, 45},
                      {sub::PaidUntil, QDateTime(QDate(2009, 12, 31), QTime())},
                      {sub::PaymentLog, QStringLiteral("\r\n    2009年3月1日该户缴费:120元  经办人:管理员")}});
        addHousehold({{sub::YearTotal, 60}, {sub::Remarks, QStringLiteral("于2009年5月1日报停")}});
        addHousehold({});
    }
};

TEST_F(NewYearRun, ZeroesBothTotalsEverywhereAndNothingElse)
{
    // The expectation is built from the records as stored, with only the two totals set to zero,
    // so it has to be read before the run.
    std::vector<SubscriberRecord> expected = recordsOnDisk();
    for (SubscriberRecord &r : expected) {
        r.installFee = Money();
        r.yearTotal = Money();
    }
    ASSERT_TRUE(runNewYearRollover(db(), {QStringLiteral("管理员"), QDateTime(QDate(2010, 1, 2), QTime(9, 0))}).isOk());
    EXPECT_EQ(recordsOnDisk(), expected);
    // Twice is harmless.
    ASSERT_TRUE(runNewYearRollover(db(), {QStringLiteral("管理员"), QDateTime(QDate(2010, 1, 2), QTime(9, 0))}).isOk());
    EXPECT_EQ(recordsOnDisk(), expected);
}

TEST_F(NewYearRun, AFailedWriteResetsNobody)
{
    const std::vector<SubscriberRecord> before = recordsOnDisk();
    failWritesTo(3);
    const Status s = runNewYearRollover(db(), {QStringLiteral("管理员"), QDateTime(QDate(2010, 1, 2), QTime(9, 0))});
    ASSERT_FALSE(s.isOk());
    EXPECT_TRUE(newYearFailedMessage(s).contains(s.message()));
    EXPECT_EQ(recordsOnDisk(), before);
}

TEST_F(NewYearRun, CancelledHalfwayResetsNobodyAndWritesNoJournal)
{
    const std::vector<SubscriberRecord> before = recordsOnDisk();
    // The callback lets the run go on while done is 0 or 1 and returns false from 2, short of the
    // four records here.
    const Status s = runNewYearRollover(db(), {QStringLiteral("管理员"), QDateTime(QDate(2010, 1, 2), QTime(9, 0))},
                                        [](int done, int) { return done < 2; });
    ASSERT_FALSE(s.isOk());
    EXPECT_TRUE(newYearFailedMessage(s).contains(QStringLiteral("已取消")));
    EXPECT_EQ(recordsOnDisk(), before);
    EXPECT_TRUE(journalOfDay(db(), QDate(2010, 1, 2))->empty());
}

// A total or fee stored beyond what its field holds is read as no amount at all:
// the run stops before anything is reset or journalled, naming the household.
TEST(NewYearBounds, ATotalBeyondTheFieldStopsTheRunAndNamesTheHousehold)
{
    // The second amount is negative and only 0.01 past 131072, so the limit is tested on size, not
    // sign.
    const struct {
        QByteArray stored;
        QString named;
    } cases[] = {
        {"c12 = 1e39", QStringLiteral("第3条记录（李四，用户编号DZ002）的“本年累交”超出了一项金额最多能存的131072元")},
        {"c4 = -131072.01", QStringLiteral("第3条记录（李四，用户编号DZ002）的“初装费用”超出了")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        test::RolloverFixture f;
        f.addHousehold({{sub::Name, QStringLiteral("张三")}, {sub::YearTotal, 120}});
        f.addHousehold({{sub::Name, QStringLiteral("李四")}, {sub::UserNumber, QStringLiteral("DZ002")}, {sub::YearTotal, 60}});
        // Record 1 is the system record, so 李四, added second, has id 3.
        f.storeBehindTheProgram("UPDATE records SET " + c.stored + " WHERE id = 3");
        // Taken after the bad amount is stored, so that the comparison covers only what the run
        // itself writes.
        const auto before = f.pairBytes();

        const Status s = runNewYearRollover(f.db(), {QStringLiteral("管理员"), QDateTime(QDate(2010, 1, 2), QTime(9, 0))});
        EXPECT_FALSE(s.isOk());
        EXPECT_TRUE(newYearFailedMessage(s).contains(c.named)) << s.message().toStdString();
        EXPECT_TRUE(f.pairBytes() == before) << "nothing reset, nothing journalled";
    }
}
