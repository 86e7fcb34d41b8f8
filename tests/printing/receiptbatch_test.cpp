// 多户 receipts in the rules: one receipt per subscriber in record order, the
// settlement of each, and a run that ends early, fails or is killed settling nobody.
#include "printing/receiptbatch.h"

#include "billing/paymentlog.h"
#include "billing/receiptnumbers.h"
#include "platform/filesystem.h"
#include "printing/printgrid.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"
#include "subscribers/subscriberfixture.h"
#include "support/childprocess.h"
#include "support/money.h"
#include "support/pagerecordingprinter.h"

#include <QDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Runs printBatchReceipts on a real database with a printer that records its pages, and compares
// pages and records before and after. Record 1 is the system record, which gets no receipt, so
// household i of a list is record i + 2 and page i + 1. A settlement clears the arrears, adds them
// to the year total, moves the paid-until date and appends to the payment log. It holds for all
// households or for none, and the tests end a run at different points to check that, at last by
// killing a child process.
const QDateTime kNow(QDate(2009, 6, 15), QTime(9, 30));
const QString kRole = QStringLiteral("操作员1");
// Households start with this entry in their log, so a settlement that replaced the log instead of
// adding to it would be noticed.
const QString kOldLog = QStringLiteral("\r\n    2009年1月2日该户缴费:30元  经办人:管理员");

QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

// A household's account before the run.
struct Account {
    QString name;
    QDateTime paidUntil;
    double arrears;
    double yearTotal;
    QString remarks = {};
};

class ReceiptBatch : public testing::Test, public OfficeFixture<PageRecordingPrinter> {
protected:
    ReceiptBatch() : OfficeFixture(officeSettings(), kNow) {}

    // Appends the accounts behind the system record in list order, which is the order the receipts
    // are expected in.
    void add(const QList<Account> &accounts)
    {
        for (const Account &a : accounts)
            addRecord({{sub::Name, a.name}, {sub::Address, a.name + QStringLiteral("家")},
                       {sub::PaidUntil, a.paidUntil}, {sub::Arrears, a.arrears},
                       {sub::YearTotal, a.yearTotal}, {sub::Remarks, a.remarks},
                       {sub::PaymentLog, kOldLog}});
    }

    // Reads the whole database, with the system record at index 0 and the first household at index
    // 1. A record that can't be read fails the test but still adds an empty entry, so later
    // indexes stay right. The database is left standing on its last record.
    std::vector<SubscriberRecord> records()
    {
        std::vector<SubscriberRecord> all;
        for (int r = 1; r <= db().recordCount(); ++r) {
            db().go(r);
            Result<SubscriberRecord> read = readSubscriber(db());
            EXPECT_TRUE(read.isOk()) << read.message().toStdString();
            all.push_back(read ? *read : SubscriberRecord{});
        }
        return all;
    }

    // Prints with the members grid, printer and numbers, so a test can look at them afterwards.
    // The default fee of 10 is the one the expected dates are worked out with.
    BatchResult run(bool settle, const Progress &progress = {}, Money fee = Money::fromYuan(10))
    {
        return printBatchReceipts(db(), grid, printer, {settle, fee, kRole, kNow, &numbers}, progress);
    }

    PrintGrid grid{6, 4};
    ReceiptNumbers numbers{files, dir.file(files::kReceiptCounter)};
};

// Fee 10: arrears 25 pay two months, 0 and a suspended household none, -15 moves
// the date back a month, 10 from 31 January reaches the end of February.
const QList<Account> kHouseholds{
    {QStringLiteral("张三"), day(2009, 3, 10), 25, 120},
    {QStringLiteral("李四"), day(2009, 1, 31), 0, 0, QStringLiteral("报停")},
    {QStringLiteral("王五"), day(2009, 5, 20), -15, 40},
    {QStringLiteral("赵六"), day(2009, 1, 31), 10, 0},
};

// What one household's receipt and record should show after a run; entry i belongs to
// kHouseholds[i]. The year total is the old one plus the arrears: 120 + 25 = 145 for the first and
// 40 - 15 = 25 for the third.
struct Expected {
    const char *capitals;
    QDateTime paidUntil;
    double yearTotal;
    const char *loggedAmount;
};
const Expected kExpected[] = {
    {"贰拾伍元整", day(2009, 5, 10), 145, "25"},
    {"零元整", day(2009, 1, 31), 0, "0"},
    {"负壹拾伍元整", day(2009, 4, 20), 25, "-15"},
    {"壹拾元整", day(2009, 2, 28), 10, "10"},
};

// The arrears of 14 monthly fees of 7.2 as single-float sums store them:
// 100.799988, not 100.8. The settlement pays all 14 months and says 100.8.
TEST_F(ReceiptBatch, ArrearsOfAFeeNoSingleHoldsPayEveryMonthTheyStandFor)
{
    // The sum has to be built in float, month by month, because the rounding error of each step is
    // what the test is about.
    const float fee = 7.2f;
    float owed = 0;
    for (int month = 0; month < 14; ++month)
        owed += fee;
    // If the sum happened to equal the single nearest to 100.8, the test would pass without
    // showing anything.
    ASSERT_NE(double(owed), double(float(100.8)));
    add({{QStringLiteral("张三"), day(2009, 3, 10), owed, 0}});
    const BatchResult result = run(true, {}, Money::fromStored(fee));
    ASSERT_EQ(result.outcome, BatchResult::Outcome::Printed) << result.error.message().toStdString();
    EXPECT_EQ(printer.cell(1, 4, 2), QStringLiteral("壹佰元捌角整"));
    // Dividing the raw sum by 7.2 gives slightly less than 14 and would be cut to 13 months. Taken
    // to the fen it is 10080 / 720 = 14, which leads from 10 March 2009 to 10 May 2010.
    EXPECT_EQ(printer.cell(1, 5, 1), QStringLiteral(" 收视费缴至2010年5月10日"));
    const SubscriberRecord r = records()[1];
    EXPECT_EQ(r.paidUntil, day(2010, 5, 10));
    EXPECT_EQ(r.arrears, Money());
    EXPECT_EQ(r.yearTotal, Money::fromFen(10080));
    EXPECT_TRUE(r.paymentLog.endsWith(QStringLiteral("该户缴费:100.8元  经办人:操作员1")));
}

TEST_F(ReceiptBatch, SettlingRunPrintsEveryReceiptInRecordOrderAndSettlesEachHousehold)
{
    add(kHouseholds);
    const SubscriberRecord systemRecord = records()[0];
    const BatchResult result = run(true);
    ASSERT_EQ(result.outcome, BatchResult::Outcome::Printed) << result.error.message().toStdString();
    EXPECT_EQ(result.receipts, 4);
    // An ASSERT, because the loop below reads four pages and must not run with fewer.
    ASSERT_EQ(printer.pages.size(), 4u);

    const std::vector<SubscriberRecord> after = records();
    // The system record must come through a settling run unchanged.
    EXPECT_EQ(after[0], systemRecord);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Expected &e = kExpected[i];
        // The arguments of cell are page, row and column, with pages counted from 1.
        EXPECT_EQ(printer.cell(i + 1, 3, 2), kHouseholds[i].name);
        EXPECT_EQ(printer.cell(i + 1, 4, 2), QString::fromUtf8(e.capitals));
        EXPECT_EQ(printer.cell(i + 1, 5, 1), QStringLiteral(" 收视费缴至") + dateText(e.paidUntil));
        EXPECT_EQ(printer.cell(i + 1, 6, 3), QStringLiteral("2009年6月15日"));

        const SubscriberRecord &r = after[i + 1];
        EXPECT_EQ(r.paidUntil, e.paidUntil);
        // This holds for negative arrears too: the credit of 15 is taken off the year total and
        // the date, and the balance ends at zero.
        EXPECT_EQ(r.arrears, Money());
        EXPECT_EQ(r.yearTotal, yuan(e.yearTotal));
        EXPECT_EQ(r.paymentDate, kNow);
        EXPECT_EQ(r.handler, kRole);
        EXPECT_EQ(r.remarks, kHouseholds[i].remarks);
        // The household with no arrears gets an entry as well, for an amount of 0, and the
        // suspended one is treated no differently.
        EXPECT_EQ(r.paymentLog, kOldLog + cashPaymentEntry(kNow.date(), yuan(atof(e.loggedAmount)), kRole));
    }
    // The grid keeps the last receipt.
    EXPECT_EQ(grid.cellText(3, 2), QStringLiteral("赵六"));
}

TEST_F(ReceiptBatch, WithoutSettlementTheReceiptsAreTheSameAndNoRecordChanges)
{
    add(kHouseholds);
    const std::vector<SubscriberRecord> before = records();
    const BatchResult result = run(false);
    ASSERT_EQ(result.outcome, BatchResult::Outcome::Printed);
    ASSERT_EQ(printer.pages.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(printer.cell(i + 1, 4, 2), QString::fromUtf8(kExpected[i].capitals));
        // The paper shows the date the arrears would pay up to although the record keeps its old
        // one, so the date can't be taken from the stored record.
        EXPECT_EQ(printer.cell(i + 1, 5, 1), QStringLiteral(" 收视费缴至") + dateText(kExpected[i].paidUntil));
    }
    EXPECT_EQ(records(), before);
}

TEST_F(ReceiptBatch, ADatabaseWithoutSubscribersPrintsNothing)
{
    // No household was added, so the system record is all there is. Such a run counts neither as
    // printed nor as failed: no page is drawn, none is thrown away, and the user gets no notice.
    const BatchResult result = run(true);
    EXPECT_EQ(result.outcome, BatchResult::Outcome::NoSubscribers);
    EXPECT_TRUE(printer.pages.empty());
    EXPECT_FALSE(printer.discarded);
    EXPECT_FALSE(batchProblemNotice(result, true).has_value());
}

// Every way a settling run can stop early leaves every record as it was.
struct StopCase {
    const char *what;
    // Pages count from 1; 0 lets every page through.
    int failOnPage;
    bool failAtEnd;
    int cancelAt; // cancel when this many receipts are done; -1: never
    BatchResult::Outcome outcome;
};

// ReceiptBatch is already a testing::Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base and make its members ambiguous.
class ReceiptBatchStops : public ReceiptBatch, public testing::WithParamInterface<StopCase> {};

TEST_P(ReceiptBatchStops, SettleNobody)
{
    const StopCase &c = GetParam();
    add(kHouseholds);
    const std::vector<SubscriberRecord> before = records();
    printer.failOnPage = c.failOnPage;
    printer.failAtEnd = c.failAtEnd;
    // Returning false from the progress call cancels the run. It is called with the number of
    // receipts done, so a cancelAt of -1 never matches.
    const BatchResult result = run(true, [&c](int done, int total) {
        EXPECT_EQ(total, 4);
        return done != c.cancelAt;
    });
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_TRUE(printer.discarded);
    // Whole records are compared, so a leftover change in any field that SubscriberRecord compares
    // would fail the test.
    EXPECT_EQ(records(), before);
    const std::optional<Notice> notice = batchProblemNotice(result, true);
    ASSERT_TRUE(notice.has_value());
    EXPECT_TRUE(notice->text.contains(QStringLiteral("所有用户的欠费都没有结算"))) << notice->text.toStdString();
    // The database takes the next change as usual.
    db().go(2);
    EXPECT_TRUE(db().modify({{sub::Arrears, 5.0}}).isOk());
}

// The cases stop the run midway and also at its very end, when all four receipts are drawn and
// only the settlement is open. Tests are named by index because the descriptions contain spaces,
// which GoogleTest does not allow in names.
INSTANTIATE_TEST_SUITE_P(Receipts, ReceiptBatchStops, testing::Values(
    StopCase{"printer fails on page 3", 3, false, -1, BatchResult::Outcome::Failed},
    StopCase{"printer fails after the last page", 0, true, -1, BatchResult::Outcome::Failed},
    StopCase{"cancelled after two receipts", 0, false, 2, BatchResult::Outcome::Cancelled},
    StopCase{"cancelled when all are drawn", 0, false, 4, BatchResult::Outcome::Cancelled}),
    [](const testing::TestParamInfo<StopCase> &info) { return std::to_string(info.index); });

TEST_F(ReceiptBatch, ARecordThatCannotBeSettledStopsTheRunAndUndoesTheSettlementsBeforeIt)
{
    // The third household's year total would pass what a stored amount holds to the fen.
    add({kHouseholds[0], kHouseholds[1], {QStringLiteral("钱七"), day(2009, 1, 1), 100, 131000}, kHouseholds[3]});
    const std::vector<SubscriberRecord> before = records();
    // 131000 + 100 passes 131072, where neighbouring single-precision values lie 1/64 apart, more
    // than one fen. The first two households can be settled, so the run has work to undo when it
    // reaches the third.
    const BatchResult result = run(true);
    ASSERT_EQ(result.outcome, BatchResult::Outcome::Failed);
    // The message counts database records, so the third household is record 4.
    EXPECT_TRUE(result.error.message().startsWith(QStringLiteral("第4条记录："))) << result.error.message().toStdString();
    EXPECT_TRUE(printer.discarded);
    EXPECT_EQ(records(), before);
}

TEST(ReceiptBatchNotice, SaysWhatWasPrintedAndThatNothingWasSettled)
{
    using Outcome = BatchResult::Outcome;
    const Status jam = Status::error(StatusCode::Io, QStringLiteral("打印机卡纸"));
    const Status full = Status::error(StatusCode::Io, QStringLiteral("磁盘已满"));
    // The results are made by hand, so every wording can be checked without a run. The sentence
    // about unsettled arrears appears only for a settling run, and a cancelled run gets the
    // information icon where a failure gets a warning. When the receipts were printed but not
    // settled, the notice also declares them void and names the output file.
    struct Case {
        BatchResult result;
        bool settling;
        const char *text; // empty: no notice
        PromptIcon icon;
    };
    const Case cases[] = {
        {{Outcome::Printed, 4, {true, QStringLiteral("x.pdf"), 4}, {}}, true, "", PromptIcon::None},
        {{Outcome::Cancelled, 2, {}, {}}, true, "多户收据的打印已取消，所有用户的欠费都没有结算。", PromptIcon::Information},
        {{Outcome::Cancelled, 2, {}, {}}, false, "多户收据的打印已取消。", PromptIcon::Information},
        {{Outcome::Failed, 3, {}, jam}, true, "多户收据没有打印完成：打印机卡纸\n所有用户的欠费都没有结算。", PromptIcon::Warning},
        {{Outcome::Failed, 3, {}, jam}, false, "多户收据没有打印完成：打印机卡纸", PromptIcon::Warning},
        {{Outcome::PrintedNotSettled, 4, {true, QStringLiteral("打印输出/a.pdf"), 4}, full}, true,
         "收据已打印，但帐务结算没有完成：磁盘已满\n所有用户的欠费都没有结算。这批收据作废。\n打印内容的文件：打印输出/a.pdf",
         PromptIcon::Warning},
    };
    for (const Case &c : cases) {
        const std::optional<Notice> notice = batchProblemNotice(c.result, c.settling);
        SCOPED_TRACE(c.text);
        // An ASSERT, so the comparison below never continues from a case whose notice is wrongly
        // missing or wrongly there.
        ASSERT_EQ(notice.has_value(), *c.text != '\0');
        if (notice) {
            EXPECT_EQ(notice->text, QString::fromUtf8(c.text));
            EXPECT_EQ(notice->icon, c.icon);
        }
    }
}

// --- Killed in the middle of a settling run -------------------------------------

constexpr int kCrashHouseholds = 3000;

// Run by the crash test in a child process: settles every household and is killed on the way.
int settleJob(const QString &dir)
{
    auto db = RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
    if (!db)
        return 1;
    PrintGrid grid(6, 4);
    PageRecordingPrinter printer;
    LocalFileSystem fileSystem;
    ReceiptNumbers numbers(fileSystem, QDir(dir).filePath(files::kReceiptCounter));
    // The report comes when 1500 of the 3000 receipts are done, so the parent's kill is aimed at
    // the middle of the run. The callback returns true each time and so never cancels.
    const BatchResult result = printBatchReceipts(**db, grid, printer, {true, Money::fromYuan(10), kRole, kNow, &numbers}, [&](int done, int) {
        if (done == kCrashHouseholds / 2)
            report("started");
        return true;
    });
    if (result.outcome != BatchResult::Outcome::Printed)
        return 2;
    // Sent only after printBatchReceipts has returned; the parent takes it as the sign that its
    // kill came too late.
    report("done");
    return 0;
}

// A namespace-scope constant, so the job is registered during start-up, before a child is asked to
// run it by name.
const bool kJobRegistered = registerChildJob("settle", &settleJob);

} // namespace

TEST(ReceiptBatchCrash, KilledWhileSettlingLeavesAllOrNothing)
{
    SubscriberFixture f(officeSettings(), kNow);
    // One transaction around all the additions saves a commit for each of the 3000 households.
    ASSERT_TRUE(f.db().beginTransaction().isOk());
    for (int i = 0; i < kCrashHouseholds; ++i)
        f.addRecord({{sub::Name, QStringLiteral("户%1").arg(i)}, {sub::PaidUntil, day(2009, 1, 1)},
                     {sub::Arrears, 30.0}, {sub::PaymentLog, kOldLog}});
    ASSERT_TRUE(f.db().commit().isOk());
    // The child opens the database exclusively, which can't work while this process still holds
    // it.
    f.office.reset(); // the child takes the pair
    const QString path = f.file(files::kSubscribers);

    // The two delays let the kill fall at different points of the run. Both rounds use the same
    // files, so the second starts on a database that has already been through a kill.
    for (int delayMs : {0, 20}) {
        ChildProcess child("settle", f.dir.path());
        ASSERT_EQ(child.nextLine(120000), "started");
        QThread::msleep(delayMs);
        child.kill();
        // If "done" was sent, the run had finished and the kill tested nothing, so this counts as
        // a failure.
        ASSERT_NE(child.nextLine(0), "done") << "the run ended before the kill";

        auto db = RecordDb::open(path, ShareMode::Exclusive);
        ASSERT_TRUE(db.isOk()) << db.message().toStdString();
        // The system record makes one more than the households.
        ASSERT_EQ((*db)->recordCount(), kCrashHouseholds + 1);
        // Every household as it was, or (killed between the commit and its report) every one settled.
        (*db)->go(2);
        // The handler is empty before a settlement and kRole after it, so the first household
        // tells which of the two states all the others must be in. A mixture fails in the loop.
        const bool settled = (*db)->text(sub::Handler) == kRole;
        for (int pos = 2; pos <= kCrashHouseholds + 1; ++pos) {
            (*db)->go(pos);
            ASSERT_EQ((*db)->number(sub::Arrears), settled ? 0.0 : 30.0) << pos;
            // Arrears of 30 at a fee of 10 pay three months, from 1 January to 1 April.
            ASSERT_EQ((*db)->date(sub::PaidUntil), settled ? day(2009, 4, 1) : day(2009, 1, 1)) << pos;
            ASSERT_EQ((*db)->text(sub::Handler), settled ? kRole : QString()) << pos;
            ASSERT_EQ((*db)->text(sub::PaymentLog),
                      settled ? kOldLog + cashPaymentEntry(kNow.date(), Money::fromYuan(30), kRole) : kOldLog)
                << pos;
        }
    }
}
