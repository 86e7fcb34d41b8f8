/*
 * Takes a sheet of households from its header row to stored subscriber records. The columns are
 * guessed from the header names, checkImport turns the rows into a plan with refusals and
 * duplicate flags, and importSubscribers carries the plan out in one transaction together with its
 * journal entry, new villages and fee tables. A plan reflects the database and villages at the
 * time of the check, so it is made before the import and made again once the data has changed.
 * Stopping through the progress callback and killing the process must both leave the database as
 * it was; for the kill, a job in a child process runs the import.
 */
#include "subscribers/subscriberimport.h"

#include "billing/householdfees.h"
#include "common/gbk.h"
#include "storage/subscriber.h"
#include "subscribers/subscriberfixture.h"
#include "support/childprocess.h"

#include <QDir>

using namespace vendrel;

namespace {

// Rows in these tests are written by position in this order and may stop early. 收视结止 is spelled
// differently from the 收视截止 of the column test below, and both must be taken as the paid-until
// column.
const QStringList kHeader{QStringLiteral("姓名"),     QStringLiteral("用户编号"), QStringLiteral("住址"),
                          QStringLiteral("电话"),     QStringLiteral("收视结止"), QStringLiteral("欠费金额"),
                          QStringLiteral("本年累交"), QStringLiteral("备注"),     QStringLiteral("村名")};
// Differs from the 30 yuan in the office's default settings, so a fee of 20 found after an import
// can only have come from the argument given to importSubscribers.
const Money kMonthlyFee = Money::fromYuan(20);

// Holds the office as a member and is built anew for each test, so records, villages and journal
// entries never carry over from one test to the next.
class SubscriberImport : public ::testing::Test {
protected:
    // The office has already written its system record as record 1, so 张三 becomes record 2, the
    // number the duplicate messages name, and the first imported household becomes record 3.
    SubscriberImport()
    {
        // The name, address and number A-7 are what later rows collide with.
        f.addHouseholds({{QStringLiteral("张三"), QStringLiteral("东庄1号"), QStringLiteral("A-7")}});
        // 北庄 and 南庄 are left out on purpose of the tests: an address there is refused unless its
        // village is registered with the import.
        f.registerVillages({QStringLiteral("东庄"), QStringLiteral("西庄")});
    }
    // Guesses the columns from row 0, so the sheet must begin with its header. Villages and
    // records are read afresh at each call, which lets a second check see what an import has
    // added.
    ImportPlan check(const Sheet &sheet, const ImportOptions &options = {})
    {
        return checkImport(sheet, guessColumns(sheet.row(0)), f.db(), f.villages(), options, f.clock.today());
    }
    static Sheet sheetOf(std::vector<QStringList> rows)
    {
        rows.insert(rows.begin(), kHeader);
        return Sheet{std::move(rows)};
    }
    // Carries out a plan made earlier without checking again here, so sheet and plan must belong
    // together. The file name and the fixed clock's time given here come back in ImportDone, and
    // the name also appears in the journal.
    Result<ImportDone> import(const Sheet &sheet, const ImportPlan &plan, const ImportOptions &options = {},
                              const Progress &progress = {})
    {
        return importSubscribers(f.db(), f.files, f.file(files::kVillages), sheet, plan, options, kMonthlyFee, QStringLiteral("用户.csv"),
                                 {QStringLiteral("管理员"), f.clock.now()}, progress);
    }

    test::SubscriberFixture f;
};

} // namespace

TEST(ImportColumns, AreGuessedFromTheHeaderNames)
{
    // Header and expected fields run in parallel. 序号 matches no field, 备 注 is recognised despite
    // the space inside it, and 户名 at index 1 has already taken Name when 姓名 comes at index 7.
    const QStringList header{QStringLiteral("序号"),  QStringLiteral("户名"),     QStringLiteral("地址"),
                             QStringLiteral("联系电话"), QStringLiteral("收视截止"), QStringLiteral("欠费"),
                             QStringLiteral("备 注"), QStringLiteral("姓名"),     QStringLiteral("编号"),
                             QStringLiteral("初装费用"), QStringLiteral("初装日期"), QStringLiteral("累交"), QStringLiteral("村名")};
    const std::vector<ImportField> expected{
        ImportField::None,      ImportField::Name,     ImportField::Address,    ImportField::Phone,
        ImportField::PaidUntil, ImportField::Arrears,  ImportField::Remarks,    ImportField::None, // a second name column
        ImportField::UserNumber, ImportField::InstallFee, ImportField::InstallDate, ImportField::YearTotal,
        ImportField::Village};
    EXPECT_EQ(guessColumns(header), expected);
}

TEST_F(SubscriberImport, EveryRowIsCheckedWithTheEditorsRulesAndStoredAsTheEditorStoresIt)
{
    struct Case {
        const char *what;
        QStringList row; // as kHeader
        QString refusal; // part of the reason; empty: accepted
    };
    // Eleven characters would pass a limit of 20 counted in characters; only counting GBK bytes
    // refuses this name.
    const QString longName = QString(11, QChar(0x674e)); // 22 GBK bytes
    // The accepted row must stay first, because the counts and line numbers below rely on it. Each
    // other row is filled in only as far as the cell that gets it refused.
    const std::vector<Case> cases{
        {"accepted", {QStringLiteral("李四"), QStringLiteral("B1"), QStringLiteral("西庄2号"), QStringLiteral("(0371) 612-3456"),
                      QStringLiteral("2009年3月10日"), QStringLiteral("20.5"), QStringLiteral("120"), QStringLiteral("新户")}, {}},
        {"no name", {QString(), QStringLiteral("B2"), QStringLiteral("西庄2号")}, QStringLiteral("姓名是空的")},
        {"no registered village", {QStringLiteral("王五"), {}, QStringLiteral("北庄3号")}, QStringLiteral("没有已注册的村名")},
        {"name over 20 GBK bytes", {longName, {}, QStringLiteral("东庄")}, QStringLiteral("“姓名”栏的内容过长")},
        {"character GBK lacks", {QStringLiteral("王\U0001F600"), {}, QStringLiteral("东庄")}, QStringLiteral("无法保存的字符")},
        {"telephone with letters", {QStringLiteral("王五"), {}, QStringLiteral("东庄"), QStringLiteral("138-abc")}, QStringLiteral("“电话”栏只能填数字")},
        {"unreadable date", {QStringLiteral("王五"), {}, QStringLiteral("东庄"), {}, QStringLiteral("3月10日")}, QStringLiteral("日期无法识别")},
        {"date before 1900", {QStringLiteral("王五"), {}, QStringLiteral("东庄"), {}, QStringLiteral("18990101")}, QStringLiteral("收视截止")},
        {"arrears to a tenth of a fen", {QStringLiteral("王五"), {}, QStringLiteral("东庄"), {}, {}, QStringLiteral("1.005")}, QStringLiteral("欠费金额")},
        {"arrears beyond the field", {QStringLiteral("王五"), {}, QStringLiteral("东庄"), {}, {}, QStringLiteral("200000")}, QStringLiteral("欠费金额")},
        {"year total not a number", {QStringLiteral("王五"), {}, QStringLiteral("东庄"), {}, {}, {}, QStringLiteral("一百")}, QStringLiteral("“本年累交”栏只能填一个数")},
    };
    std::vector<QStringList> rows;
    for (const Case &c : cases)
        rows.push_back(c.row);
    rows.push_back({}); // empty rows are no households
    const Sheet sheet = sheetOf(rows);
    const ImportPlan plan = check(sheet);
    // The sheet has one data row more than there are cases, so equal sizes show that the empty row
    // was dropped. The loop below indexes both lists and needs this to hold.
    ASSERT_EQ(plan.rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(plan.rows[i].line, int(i) + 2);
        if (cases[i].refusal.isEmpty())
            EXPECT_TRUE(plan.rows[i].refusal.isEmpty()) << plan.rows[i].refusal.toStdString();
        else
            EXPECT_TRUE(plan.rows[i].refusal.contains(cases[i].refusal)) << plan.rows[i].refusal.toStdString();
    }
    EXPECT_EQ(plan.refused(), int(cases.size()) - 1);

    // The refused rows, with their reasons, as a GBK CSV the operator can open.
    const QString refusedCsv = gbk::decode(refusedRowsCsv(sheet, plan));
    const QStringList lines = refusedCsv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Ten of the eleven cases are refused and the CSV has a header line, which makes eleven lines
    // again.
    ASSERT_EQ(lines.size(), int(cases.size()));
    EXPECT_EQ(lines[0], QStringLiteral("行号,") + kHeader.join(u',') + QStringLiteral(",拒绝原因"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3,,B2,西庄2号,姓名是空的"))) << lines[1].toStdString();

    const Result<ImportDone> done = import(sheet, plan);
    ASSERT_TRUE(done.isOk()) << done.message().toStdString();
    EXPECT_EQ(done->count, 1);
    EXPECT_EQ(done->source, QStringLiteral("用户.csv"));
    EXPECT_EQ(done->time, f.clock.now());
    // The system record, 张三 and the one accepted row; the ten refused rows add nothing.
    ASSERT_EQ(f.db().recordCount(), 3);
    f.db().go(3);
    const Result<SubscriberRecord> added = readSubscriber(f.db());
    ASSERT_TRUE(added.isOk());
    EXPECT_EQ(added->name, QStringLiteral("李四"));
    EXPECT_EQ(added->userNumber, QStringLiteral("B1"));
    // Brackets, space and hyphen are dropped from (0371) 612-3456, and since the telephone is
    // stored as a number its leading zero goes too.
    EXPECT_EQ(added->phone, 3716123456LL);
    // A date without a time is stored as midnight, which is what QDateTime makes of a null QTime.
    EXPECT_EQ(added->paidUntil, QDateTime(QDate(2009, 3, 10), QTime()));
    EXPECT_EQ(added->arrears, Money::fromFen(2050));
    EXPECT_EQ(added->yearTotal, Money::fromYuan(120));
    EXPECT_EQ(added->remarks, QStringLiteral("新户"));
    // The fixture sets the rollover date on the system record; a household must not carry one.
    EXPECT_TRUE(isEmptyDate(added->rollover));
    // The journal records the import with its count, in the import's transaction.
    const Result<std::vector<JournalEntry>> journal = journalOfDay(f.db(), f.clock.now().date());
    ASSERT_TRUE(journal.isOk());
    ASSERT_EQ(journal->size(), 1u);
    EXPECT_EQ(journal->front().kind, JournalKind::Import);
    EXPECT_EQ(journal->front().detail, QStringLiteral("从用户.csv导入1户"));
}

TEST_F(SubscriberImport, LikelyDuplicatesAreFlaggedAndSkippedUnlessTheOperatorWantsThem)
{
    const Sheet sheet = sheetOf({
        {QStringLiteral("张三丰"), QStringLiteral("A-7"), QStringLiteral("东庄5号")},  // user number in the database
        {QStringLiteral("张三"), {}, QStringLiteral("东庄1号")},                     // name and address in the database
        {QStringLiteral("李四"), QStringLiteral("B1"), QStringLiteral("西庄2号")},
        {QStringLiteral("李四四"), QStringLiteral("B1"), QStringLiteral("西庄8号")}, // user number earlier in the file
        {QStringLiteral("李四"), {}, QStringLiteral("西庄2号")},                     // name and address earlier in the file
        {QStringLiteral("王五"), {}, QStringLiteral("东庄3号")},
        {QStringLiteral("张三"), QStringLiteral("B1"), QStringLiteral("东庄1号")},   // both: the database is named
        {QStringLiteral("张三丰"), {}, QStringLiteral("东庄5号")},                   // as the first row, flagged for its number
    });
    const ImportPlan plan = check(sheet);
    const QStringList expected{QStringLiteral("用户编号与数据库中第2条记录相同"), QStringLiteral("姓名和地址与数据库中第2条记录相同"), {},
                               QStringLiteral("用户编号与文件第4行相同"), QStringLiteral("姓名和地址与文件第4行相同"), {},
                               QStringLiteral("姓名和地址与数据库中第2条记录相同"), QStringLiteral("姓名和地址与文件第2行相同")};
    QStringList flagged;
    for (const CheckedRow &r : plan.rows)
        flagged << r.duplicate;
    EXPECT_EQ(flagged, expected);
    EXPECT_EQ(plan.duplicates(), 6);
    // Six of the eight rows are flagged, which leaves 李四 and 王五.
    EXPECT_EQ(plan.toImport({}), 2);
    // The second option lets flagged rows in; the first, used in the next test, registers
    // villages.
    EXPECT_EQ(plan.toImport({false, true}), 8);

    const QStringList before = f.column(sub::Name);
    ASSERT_EQ(import(sheet, plan)->count, 2);
    // Imported records are appended in file order, behind those already there.
    EXPECT_EQ(f.column(sub::Name), before + (QStringList{QStringLiteral("李四"), QStringLiteral("王五")}));
    // Anyway: every row goes in.
    ASSERT_EQ(import(sheet, check(sheet), {false, true})->count, 8);
}

TEST_F(SubscriberImport, AVillageNamedInTheRowIsRegisteredWithTheImportOnRequest)
{
    const Sheet sheet = sheetOf({
        {QStringLiteral("王五"), {}, QStringLiteral("北庄3号"), {}, {}, {}, {}, {}, QStringLiteral("北庄")},
        {QStringLiteral("赵六"), {}, QStringLiteral("北庄4号"), {}, {}, {}, {}, {}, QStringLiteral("北庄")},
        {QStringLiteral("钱七"), {}, QStringLiteral("南庄1号"), {}, {}, {}, {}, {}, QStringLiteral("北庄")}, // not in the address
    });
    // Without the option the village column does not help: none of the three addresses lies in a
    // registered village.
    EXPECT_EQ(check(sheet).refused(), 3);
    const ImportPlan plan = check(sheet, {true, false});
    // The option still requires the named village to occur in the address, so 南庄1号 with 北庄 stays
    // refused.
    EXPECT_EQ(plan.refused(), 1);
    // Two accepted rows name 北庄, but it is listed once.
    EXPECT_EQ(plan.newVillages, QStringList{QStringLiteral("北庄")});
    const Result<ImportDone> done = import(sheet, plan, {true, false});
    ASSERT_TRUE(done.isOk()) << done.message().toStdString();
    EXPECT_EQ(done->count, 2);
    EXPECT_EQ(done->villagesRegistered, QStringList{QStringLiteral("北庄")});
    EXPECT_EQ(f.villages(), (QStringList{QStringLiteral("东庄"), QStringLiteral("西庄"), QStringLiteral("北庄")}));
}

TEST_F(SubscriberImport, AStoppedImportAddsNothing)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back({QStringLiteral("户%1").arg(i), {}, QStringLiteral("东庄%1号").arg(i)});
    const Sheet sheet = sheetOf(rows);
    const ImportPlan plan = check(sheet);
    const QStringList before = f.column(sub::Name);
    std::vector<int> told;
    // The callback is told the number of rows done, counting from 1, and returning false stops the
    // import. It first does so at 30, hence exactly 30 calls.
    const Result<ImportDone> done = import(sheet, plan, {}, [&](int n, int total) {
        told.push_back(n);
        EXPECT_EQ(total, 50);
        return n < 30;
    });
    ASSERT_FALSE(done.isOk());
    EXPECT_EQ(done.message(), QStringLiteral("导入已取消，没有导入任何用户"));
    EXPECT_EQ(told.size(), 30u);
    EXPECT_EQ(f.column(sub::Name), before);
    EXPECT_TRUE(journalOfDay(f.db(), f.clock.now().date()).value().empty());
}

namespace {

constexpr int kKillRows = 20000;

// The rows of the crash test: all accepted.
Sheet killSheet()
{
    // Names, numbers and addresses all contain i, so no row is flagged as a duplicate and skipped,
    // and the import can reach both the half-way count and the full count.
    std::vector<QStringList> rows{kHeader};
    for (int i = 0; i < kKillRows; ++i)
        rows.push_back({QStringLiteral("户%1").arg(i), QStringLiteral("K%1").arg(i), QStringLiteral("东庄%1号").arg(i)});
    return Sheet{rows};
}

// Run by the crash test in a child process: an import that kills itself half way.
int importJob(const QString &dir)
{
    // Exclusive access is needed, so the parent must have closed its office before this runs.
    auto db = RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
    if (!db)
        return 1;
    const Sheet sheet = killSheet();
    // The child has no fixture to ask, so the village, the day and the time are written out here.
    const ImportPlan plan = checkImport(sheet, guessColumns(kHeader), **db, {QStringLiteral("东庄")}, {}, QDate(2009, 1, 5));
    LocalFileSystem fs;
    const Result<ImportDone> done = importSubscribers(**db, fs, QDir(dir).filePath(files::kVillages), sheet, plan, {}, kMonthlyFee, {},
                                                      Actor{QStringLiteral("管理员"), QDateTime(QDate(2009, 1, 5), QTime(9, 0))}, [](int n, int) {
                                                          // Row 10000 of 20000: the process dies inside the
                                                          // import's transaction, with no chance to commit or
                                                          // roll back.
                                                          if (n == kKillRows / 2)
                                                              test::killSelf();
                                                          return true;
                                                      });
    return 2; // not killed
}

// Runs while the globals are initialised, so the job is known before any test starts. The name
// must be the one given to ChildProcess below.
const bool kJobRegistered = test::registerChildJob("import", &importJob);

} // namespace

TEST_F(SubscriberImport, AnImportKilledHalfWayLeavesTheDatabaseAsItWas)
{
    const QStringList before = f.column(sub::Name);
    // Taken before the reset, since db() goes through the office and must not be used after it.
    const QString path = f.db().path();
    // Closes the database, which the office holds exclusively, so that the child can open it.
    f.office.reset();
    test::ChildProcess child("import", f.dir.path());
    EXPECT_TRUE(child.endsKilled());

    auto db = RecordDb::open(path, ShareMode::Exclusive);
    ASSERT_TRUE(db.isOk()) << db.message().toStdString();
    QStringList after;
    for ((*db)->first(); !(*db)->atEnd(); (*db)->skip())
        after << (*db)->text(sub::Name);
    EXPECT_EQ(after, before);
    // And run to its end, the same import brings every row.
    const Sheet sheet = killSheet();
    const ImportPlan plan = checkImport(sheet, guessColumns(kHeader), **db, {QStringLiteral("东庄")}, {}, f.clock.today());
    // A full count also shows that nothing of the killed import stayed behind: a leftover
    // household would be flagged as a duplicate and skipped.
    ASSERT_EQ(importSubscribers(**db, f.files, f.file(files::kVillages), sheet, plan, {}, kMonthlyFee, {}, {QStringLiteral("管理员"), f.clock.now()})->count, kKillRows);
    EXPECT_EQ((*db)->recordCount(), int(before.size()) + kKillRows);
}

TEST_F(SubscriberImport, FeeColumnsSetTheNewHouseholdsFeeAndAnUnknownClassIsRefused)
{
    const Actor admin{QStringLiteral("管理员"), f.clock.now()};
    const Result<qint64> town = addFeeClassJournalled(f.db(), Money::fromYuan(20), QStringLiteral("城镇"), false, admin);
    ASSERT_TRUE(town.isOk());
    // The price applies from 2000, well before the day asked about below, so 城镇 costs 25 there and
    // not the standard 20.
    ASSERT_TRUE(setPriceFrom(f.db(), Money::fromYuan(20), {*town, QDate(2000, 1, 1), Money::fromYuan(25)}, admin).isOk());
    ASSERT_TRUE(addFeeClassJournalled(f.db(), Money::fromYuan(20), QStringLiteral("自备副机"), true, admin).isOk());
    const QStringList header{QStringLiteral("姓名"), QStringLiteral("住址"), QStringLiteral("收视结止"),
                             QStringLiteral("收费类别"), QStringLiteral("副机"), QStringLiteral("减免"), QStringLiteral("减免截止")};
    const Sheet sheet{{header,
                       {QStringLiteral("李四"), QStringLiteral("东庄2号"), QStringLiteral("20090301"), QStringLiteral("城镇"),
                        QStringLiteral("1"), QString(), QString()},
                       {QStringLiteral("王五"), QStringLiteral("东庄3号"), QStringLiteral("20090301"), QString(), QString(),
                        QStringLiteral("定额8"), QStringLiteral("20091231")},
                       {QStringLiteral("赵六"), QStringLiteral("西庄1号"), QStringLiteral("20090301"), QStringLiteral("乡村"),
                        QString(), QString(), QString()},
                       {QStringLiteral("钱七"), QStringLiteral("西庄2号"), QStringLiteral("20090301"), QString(), QString(),
                        QStringLiteral("半价"), QString()}}};
    const ImportPlan plan = check(sheet);
    ASSERT_EQ(plan.rows.size(), 4u);
    EXPECT_TRUE(plan.rows[0].refusal.isEmpty()) << plan.rows[0].refusal.toStdString();
    EXPECT_TRUE(plan.rows[1].refusal.isEmpty()) << plan.rows[1].refusal.toStdString();
    EXPECT_EQ(plan.rows[2].refusal, QStringLiteral("没有名为“乡村”的主机收费类别"));
    // 半价 comes here without an end date; the test asks only that some reason is given, not for its
    // wording.
    EXPECT_FALSE(plan.rows[3].refusal.isEmpty());
    const Result<ImportDone> done = import(sheet, plan);
    ASSERT_TRUE(done.isOk()) << done.message().toStdString();
    ASSERT_EQ(done->count, 2);
    // Two households were appended to two records, so the count is 4 and the first new one is
    // record 3.
    const int first = f.db().recordCount() - 1;
    const QDate day(2009, 6, 1);
    f.db().go(first);
    EXPECT_EQ(*householdDue(f.db(), Money::fromYuan(20), f.db().currentOrigin().record, day), Money::fromYuan(25)); // 城镇 and a second set of no price
    f.db().go(first + 1);
    // 定额8 replaces the standard 20 with 8 yuan, and the day asked about lies before its end on
    // 2009-12-31.
    EXPECT_EQ(*householdDue(f.db(), Money::fromYuan(20), f.db().currentOrigin().record, day), Money::fromYuan(8));
}

TEST_F(SubscriberImport, AnOfficeWithoutFeeTablesGetsThemWithItsFirstImportedFeeSettings)
{
    ASSERT_FALSE(hasFeeTables(f.db()));
    const QStringList header{QStringLiteral("姓名"), QStringLiteral("住址"), QStringLiteral("收费类别"), QStringLiteral("减免")};
    const Sheet sheet{{header,
                       {QStringLiteral("李四"), QStringLiteral("东庄2号"), kStandardClassName, QString()},
                       {QStringLiteral("王五"), QStringLiteral("东庄3号"), QString(), QStringLiteral("免费")},
                       {QStringLiteral("赵六"), QStringLiteral("西庄1号"), QStringLiteral("城镇"), QString()}}};
    const ImportPlan plan = check(sheet);
    ASSERT_EQ(plan.rows.size(), 3u);
    // The standard class is accepted by name even though no fee tables exist yet to look it up in.
    EXPECT_TRUE(plan.rows[0].refusal.isEmpty()) << plan.rows[0].refusal.toStdString();
    EXPECT_TRUE(plan.rows[1].refusal.isEmpty()) << plan.rows[1].refusal.toStdString();
    EXPECT_EQ(plan.rows[2].refusal, QStringLiteral("没有名为“城镇”的主机收费类别"));

    // The tables are made inside the import's transaction: a stopped import leaves none.
    EXPECT_EQ(import(sheet, plan, {}, [](int, int) { return false; }).code(), StatusCode::Cancelled);
    EXPECT_FALSE(hasFeeTables(f.db()));

    // The same plan can be used again, because the cancelled import changed nothing it was checked
    // against.
    const Result<ImportDone> done = import(sheet, plan);
    ASSERT_TRUE(done.isOk()) << done.message().toStdString();
    ASSERT_EQ(done->count, 2);
    ASSERT_TRUE(hasFeeTables(f.db()));
    const Result<FeeTables> tables = readFeeTables(f.db());
    ASSERT_TRUE(tables.isOk());
    EXPECT_EQ(tables->classes, (std::vector<FeeClass>{{kStandardClass, kStandardClassName, false}}));
    // 标准 is priced from the beginning at the fee the import was given, whatever fee is asked with later.
    const int first = f.db().recordCount() - 1;
    const QDate day(2009, 6, 1);
    f.db().go(first);
    // Asked with 35 yuan, the answer is still 20: the price was stored with the import and is not
    // taken from the argument.
    EXPECT_EQ(*householdDue(f.db(), Money::fromYuan(35), f.db().currentOrigin().record, day), kMonthlyFee);
    f.db().go(first + 1);
    // 免费 brings the amount due down to zero, whatever the class costs.
    EXPECT_EQ(*householdDue(f.db(), Money::fromYuan(35), f.db().currentOrigin().record, day), Money());
}
