/*
 * Runs the ledger over a small office and compares its sums, counts and four list files with
 * values worked out by hand. The database tests fill the subscribers first, then run the ledger
 * for one village or, with an empty name, for the whole office; the lists land in the test's
 * folder and are reopened from there, so a list can be read only after a run. The wording tests
 * need no database and build the totals directly. Other tests cover exact sums, an office without
 * subscribers and a list that cannot be written.
 */
#include "reports/ledger.h"

#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "subscribers/subscriberfixture.h"
#include "support/money.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// Also handed to the ledger as the time of the run, and expected back as the creation time of a
// list.
const QDateTime kNow(QDate(2009, 1, 5), QTime(9, 0));

struct Subscriber {
    const char *name;
    const char *address;
    double arrears;
    double installFee;
    double yearTotal;
    const char *remarks;
};

// Negative arrears and year totals, amounts at the 0.0000001 boundary, and an
// address in two villages.
const Subscriber kOffice[] = {
    {"张三", "东庄1号", 25.5, 100, 120, ""},
    {"李四", "西庄2号", 0, 0.0000001, 0, "报停"},
    {"王五", "东庄西庄3号", -5, 50.25, -30, "老户报停"},
    {"赵六", "南村4号", 12.3, 0, 0.0000001, ""},
    {"钱七", "东庄5号", 0.0000001, 0, 60, ""},
};

QStringList u(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// Takes the money in yuan and keeps the order of the LedgerTotals members, which the braces below
// fill by position.
LedgerTotals totalsOf(double arrears, int subscribers, double installation, int installationCount, double collected,
                      int collectedCount, int suspended)
{
    return {yuan(arrears), subscribers, yuan(installation), installationCount, yuan(collected), collectedCount,
            suspended};
}

class LedgerTest : public ::testing::Test, public test::SubscriberFixture {
protected:
    LedgerTest() : OfficeFixture(test::officeSettings(), kNow) {}

    // The running number goes into user number and phone alike, so 王五, the third, is 003 and
    // 13800000003. An ASSERT that fails here leaves only this helper; the test itself goes on.
    void addOffice()
    {
        int n = 0;
        for (const Subscriber &s : kOffice) {
            ++n;
            ASSERT_TRUE(db().add({{sub::Name, QString::fromUtf8(s.name)},
                                 {sub::Address, QString::fromUtf8(s.address)},
                                 {sub::UserNumber, QStringLiteral("00%1").arg(n)},
                                 {sub::Phone, qlonglong(13800000000 + n)},
                                 {sub::Arrears, s.arrears},
                                 {sub::InstallFee, s.installFee},
                                 {sub::YearTotal, s.yearTotal},
                                 {sub::Remarks, QString::fromUtf8(s.remarks)}})
                            .isOk());
        }
    }

    LedgerTotals run(const QString &village)
    {
        // A failed run is recorded as a failure and gives zero totals, so the caller can go on
        // comparing. A test that expects an error calls runLedger itself.
        const Result<LedgerTotals> totals = runLedger(db(), village, dir.path(), kNow);
        EXPECT_TRUE(totals.isOk()) << totals.message().toStdString();
        return totals ? *totals : LedgerTotals{};
    }

    // The names in list n, in its order; also checks its fields.
    QStringList listed(int n)
    {
        auto list = RecordDb::open(dir.file(files::ledgerList(n)));
        // ASSERT cannot be used in a function that returns a value, so the failure is added by
        // hand.
        if (!list) {
            ADD_FAILURE() << list.message().toStdString();
            return {};
        }
        QStringList fieldNames;
        for (const FieldDef &f : (*list)->fields())
            fieldNames << f.name;
        EXPECT_EQ(fieldNames, ledgerListFields(n)) << "list " << n;
        // The name is column 1 in all four lists, whatever other fields a list has.
        QStringList names;
        for ((*list)->first(); !(*list)->atEnd(); (*list)->skip())
            names << (*list)->text(1);
        return names;
    }
};

} // namespace

TEST(LedgerListFields, InTheirOrder)
{
    // Lists 1 and 3 share these six fields. List 2 puts the installation fee before the phone,
    // which moves phone and address one column on, and list 4 adds the remarks at the end.
    const QStringList common = u({"用户名称", "用户编号", "本年累交", "欠费金额", "联系电话", "用户地址"});
    EXPECT_EQ(ledgerListFields(1), common);
    EXPECT_EQ(ledgerListFields(2), u({"用户名称", "用户编号", "本年累交", "欠费金额", "初装费用", "联系电话", "用户地址"}));
    EXPECT_EQ(ledgerListFields(3), common);
    EXPECT_EQ(ledgerListFields(4), u({"用户名称", "用户编号", "本年累交", "欠费金额", "联系电话", "用户地址", "备注"}));
}

TEST(LedgerText, OfficeAndVillageWordingWithEveryBlank)
{
    // Amounts drop trailing zeros (1234.5, not 1234.50) and a negative sum keeps its sign. For a
    // village only the first line is worded differently.
    const LedgerTotals totals = totalsOf(1234.5, 5, 150.25, 2, -30, 1, 2);
    EXPECT_EQ(ledgerText(totals, false),
              QStringLiteral("\r\n用户总欠收视费合计: 1234.5 元     全部用户共:5户\r\n\r\n"
                             "初装费合计: 150.25 元     共:2户\r\n\r\n"
                             "本年累计收回收视费:-30元      共1户\r\n\r\n\r\n"
                             "目前共有:2户报停"));
    EXPECT_EQ(ledgerText(totals, true),
              QStringLiteral("\r\n本村用户总欠收视费合计: 1234.5 元     本村全部用户共:5户\r\n\r\n"
                             "初装费合计: 150.25 元     共:2户\r\n\r\n"
                             "本年累计收回收视费:-30元      共1户\r\n\r\n\r\n"
                             "目前共有:2户报停"));
}

TEST(LedgerText, SumsShowToTheFen)
{
    LedgerTotals totals;
    // The sum has nine significant digits. A format limited to six would lose the last fen or
    // switch to an exponent.
    totals.arrears = Money::fromFen(123000002);
    totals.subscribers = 100000;
    EXPECT_TRUE(ledgerText(totals, false).contains(QStringLiteral("合计: 1230000.02 元     全部用户共:100000户")))
        << ledgerText(totals, false).toStdString();
}

TEST_F(LedgerTest, TotalsAndListsForTheOfficeAndEachVillage)
{
    addOffice();
    struct Case {
        const char *village;
        LedgerTotals totals;
        QStringList lists[4];
    };
    // Office arrears are 25.5 - 5 + 12.3 = 32.8: a credit lowers the sum, but its household is not
    // in list 1. Collected is 120 - 30 + 60 = 150 from three households, though list 3 leaves out
    // the negative one. Amounts of 0.0000001 count nowhere. 王五 has both villages in the address
    // and counts in each, so village figures need not add up to the office's. No address names 北村,
    // which gives zeros and empty lists.
    const Case cases[] = {
        {"", totalsOf(32.8, 5, 150.25, 2, 150, 3, 2), {u({"张三", "赵六"}), u({"张三", "王五"}), u({"张三", "钱七"}), u({"李四", "王五"})}},
        {"东庄", totalsOf(20.5, 3, 150.25, 2, 150, 3, 1), {u({"张三"}), u({"张三", "王五"}), u({"张三", "钱七"}), u({"王五"})}},
        {"西庄", totalsOf(-5, 2, 50.25, 1, -30, 1, 2), {{}, u({"王五"}), {}, u({"李四", "王五"})}},
        {"北村", {}, {{}, {}, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.village);
        // Moves the cursor to a known record before every run, so that the check below can tell it
        // was restored.
        db().go(3);
        const LedgerTotals totals = run(QString::fromUtf8(c.village));
        EXPECT_EQ(db().recNo(), 3) << "the cursor is back where it was";
        EXPECT_EQ(totals, c.totals);
        for (int n = 1; n <= kLedgerListCount; ++n)
            EXPECT_EQ(listed(n), c.lists[n - 1]) << "list " << n; // also: each run replaces the lists
    }
}

// Thousands of households charged three months at 7.2, each stored as the
// single nearest its own sum: the totals add fen and come out exact.
TEST_F(LedgerTest, TotalsOfAFeeNoSingleHoldsAreExact)
{
    constexpr int kHouseholds = 20000;
    const float fee = 7.2f;
    // All households go in under one transaction, which is committed before the ledger runs.
    ASSERT_TRUE(db().beginTransaction().isOk());
    for (int n = 0; n < kHouseholds; ++n)
        ASSERT_TRUE(db().add({{sub::Name, QStringLiteral("用户%1").arg(n)},
                             {sub::Arrears, double(fee + fee + fee)},
                             {sub::InstallFee, double(fee)},
                             {sub::YearTotal, double(fee * 3)}})
                        .isOk());
    ASSERT_TRUE(db().commit().isOk());
    const LedgerTotals totals = run({});
    // Each household owes 21.6 yuan, stored as about 21.599998. Taken as 2160 fen, 20000 of them
    // make exactly 432000 yuan; adding the stored values would fall short. The fees likewise give
    // 20000 × 7.2 = 144000.
    EXPECT_EQ(totals.arrears, Money::fromYuan(432000));
    EXPECT_EQ(totals.installation, Money::fromYuan(144000));
    EXPECT_EQ(totals.collected, Money::fromYuan(432000));
    EXPECT_TRUE(ledgerText(totals, false).contains(QStringLiteral("用户总欠收视费合计: 432000 元")));
}

TEST_F(LedgerTest, ListsCarryTheirFieldsValues)
{
    addOffice();
    run({});
    // List 2 is the one with the installation fee, so it covers all three amounts.
    auto list = RecordDb::open(dir.file(files::ledgerList(2)));
    ASSERT_TRUE(list.isOk());
    RecordDb &qd2 = **list;
    // Record 2 is the second subscriber listed, 王五: unlike the subscriber database, a list has no
    // system record in front.
    ASSERT_TRUE(qd2.go(2));
    EXPECT_EQ(qd2.text(1), QStringLiteral("王五"));
    EXPECT_EQ(qd2.text(2), QStringLiteral("003"));
    EXPECT_DOUBLE_EQ(qd2.number(3), -30);
    EXPECT_DOUBLE_EQ(qd2.number(4), -5);
    EXPECT_DOUBLE_EQ(qd2.number(5), 50.25);
    // The phone was stored as a number and has to read back with all its digits, without an
    // exponent.
    EXPECT_EQ(qd2.text(6), QStringLiteral("13800000003"));
    EXPECT_EQ(qd2.text(7), QStringLiteral("东庄西庄3号"));
    EXPECT_EQ(qd2.created(), kNow);
}

TEST_F(LedgerTest, NoSubscribersGivesZerosAndEmptyLists)
{
    // Only the system record is there, and it must not be counted as a household.
    const LedgerTotals totals = run({});
    EXPECT_EQ(totals, LedgerTotals{});
    EXPECT_EQ(ledgerText(totals, false),
              QStringLiteral("\r\n用户总欠收视费合计: 0 元     全部用户共:0户\r\n\r\n初装费合计: 0 元     共:0户\r\n\r\n"
                             "本年累计收回收视费:0元      共0户\r\n\r\n\r\n目前共有:0户报停"));
    // The lists are written even when nobody belongs in them; a missing file would be reported by
    // listed.
    for (int n = 1; n <= kLedgerListCount; ++n)
        EXPECT_TRUE(listed(n).isEmpty()) << n;
}

TEST_F(LedgerTest, WritesNothingToTheSubscriberDatabase)
{
    addOffice();
    // Read after the office is added, so that only the ledger's own run is measured.
    const qint64 changes = db().changeCounter();
    run({});
    EXPECT_EQ(db().changeCounter(), changes);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(LedgerTest, AListThatCannotBeWrittenIsAnError)
{
    addOffice();
    // A folder where qd3.kvf belongs.
    ASSERT_TRUE(QDir(dir.path()).mkpath(files::ledgerList(3) + QStringLiteral("/x")));
    // The folder in the way is not empty, so a list file cannot simply take its place.
    const Result<LedgerTotals> totals = runLedger(db(), {}, dir.path(), kNow);
    EXPECT_FALSE(totals.isOk());
    // The error path, too, must not leave a transaction open on the subscriber database.
    EXPECT_FALSE(db().inTransaction());
}
