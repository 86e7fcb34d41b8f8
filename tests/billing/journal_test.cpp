// The journal: every command that changes money or data leaves exactly its
// entries, written with the change or not at all; receipts are numbered once.
#include "billing/journal.h"
#include "billing/newyear.h"
#include "billing/paymentbackup.h"
#include "billing/paymentposting.h"
#include "billing/receiptnumbers.h"
#include "billing/reversal.h"
#include "billing/rollover.h"
#include "billing/settlement.h"
#include "billing/suspension.h"
#include "billing/undopayment.h"
#include "paymentfixture.h"
#include "support/money.h"
#include "support/refusedwrites.h"

#include <functional>

namespace vendrel {
namespace {

using test::PaymentFixture;

const QString kAdmin = QStringLiteral("管理员");

// The journal is read per role, so the entries of both roles used here are fetched and merged, and
// sorting by id restores the order of writing. The date range is wide enough for the 2009 dates of
// these tests. A failed query is reported as a test failure and contributes no entries.
std::vector<JournalEntry> everything(const RecordDb &db)
{
    Result<std::vector<JournalEntry>> all = journalOfRole(db, kAdmin, QDate(2000, 1, 1), QDate(2100, 1, 1));
    Result<std::vector<JournalEntry>> operators = journalOfRole(db, QStringLiteral("操作员1"), QDate(2000, 1, 1),
                                                                QDate(2100, 1, 1));
    EXPECT_TRUE(all.isOk() && operators.isOk());
    std::vector<JournalEntry> entries = all ? *all : std::vector<JournalEntry>{};
    if (operators)
        entries.insert(entries.end(), operators->begin(), operators->end());
    std::sort(entries.begin(), entries.end(), [](const JournalEntry &a, const JournalEntry &b) { return a.id < b.id; });
    return entries;
}

// Walks every command that changes money, in one office, and checks
// what each adds to the journal: the kinds, in order.
TEST(Journal, EveryCommandLeavesExactlyItsEntries)
{
    PaymentFixture f;
    const Actor admin{kAdmin, f.clock.now()};
    // Captured by reference by the reversal step and filled in by the loop after the cash step, so
    // the cash step must come before the reversal.
    qint64 cashId = 0;
    // The kinds are what this step alone adds, in the order written. The steps share one office,
    // so each builds on what the earlier ones left and they cannot be reordered freely.
    struct Step {
        const char *what;
        std::function<void()> run;
        std::vector<JournalKind> kinds;
    };
    const std::vector<Step> steps = {
        {"cash",
         [&] { ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30")).isOk()); },
         {JournalKind::Cash}},
        {"annual",
         [&] {
             // Taken from 李四, not 张三, so that no later payment of 张三 stands in the way when the
             // cash payment is reversed further down.
             f.office->setCurrentRecord(PaymentFixture::kLi);
             ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Annual, QStringLiteral("120")).isOk());
         },
         {JournalKind::Annual}},
        {"undo of the annual payment",
         [&] {
             // Built when the step runs, not when the list is made: the question quotes the time
             // of the backup file, which belongs to the annual payment of the step before.
             f.prompts.expectQuestion(undoQuestion(f.files.modified(paymentBackupPath(f.backupDir(), QStringLiteral("李四"))),
                                                   QStringLiteral("李四")),
                                      true, kUndoQuestionTitle);
             ASSERT_TRUE(undoPayment(f.current(), f.desk()));
         },
         {JournalKind::Undo}},
        {"settlement",
         [&] {
             // Uses the office's own counter file, so the settlement's receipt continues the
             // numbering of the desk payments.
             ReceiptNumbers numbers(f.files, f.dir.file(files::kReceiptCounter));
             SettlementRun run(f.db(), Money::fromYuan(10), admin, numbers);
             const SubscriberRecord before = f.record(PaymentFixture::kZhang2);
             ASSERT_TRUE(run.settle(before).isOk());
             // The entry is looked for only after the commit; settling and committing must both
             // succeed.
             ASSERT_TRUE(run.commit().isOk());
         },
         {JournalKind::Settlement}},
        {"reversal of the cash payment",
         [&] { ASSERT_TRUE(reversePayment(f.db(), cashId, QStringLiteral("收错了户"), admin).isOk()); },
         {JournalKind::Reversal}},
        {"rollover",
         [&] {
             // Dated two months ahead of the clock. The run must leave one entry per charged
             // household, three here, followed by one for the run itself.
             ASSERT_TRUE(runMonthlyRollover(f.db(), Money::fromYuan(10), {kAdmin, f.clock.now().addMonths(2)}).isOk());
         },
         {JournalKind::RolloverCharge, JournalKind::RolloverCharge, JournalKind::RolloverCharge,
          JournalKind::RolloverRun}},
        {"suspension and reopening",
         [&] {
             // The suspension takes no record number and works on the database's current record,
             // so the position has to be set first.
             f.db().go(PaymentFixture::kLi);
             ASSERT_TRUE(applySuspension(f.db(), SuspensionJob::Suspend, QDate(2009, 5, 1), admin).isOk());
             ASSERT_TRUE(applySuspension(f.db(), SuspensionJob::Reopen, QDate(2009, 5, 2), admin).isOk());
         },
         {JournalKind::Suspension, JournalKind::Reopening}},
        {"new year",
         [&] { ASSERT_TRUE(runNewYearRollover(f.db(), admin).isOk()); },
         {JournalKind::NewYearReset, JournalKind::NewYearReset, JournalKind::NewYearReset, JournalKind::NewYearRun}},
    };
    // The number of entries before the current step, and so the index of its first new one. The
    // five steps before the rollover add one each, so the rollover's four entries are at 5 to 8.
    size_t seen = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        const std::vector<JournalEntry> all = everything(f.db());
        // Guards the indexing below. It also ends the walk when a step wrote too few entries,
        // since an ASSERT inside a step only leaves that step's lambda.
        ASSERT_EQ(all.size(), seen + step.kinds.size());
        for (size_t i = 0; i < step.kinds.size(); ++i)
            EXPECT_EQ(int(all[seen + i].kind), int(step.kinds[i])) << i;
        // The journal holds just this one entry now, so the front is the cash payment whose id the
        // reversal step needs.
        if (std::string(step.what) == "cash")
            cashId = all.front().id;
        seen = all.size();
    }

    // What the entries say of the money, to the fen.
    const std::vector<JournalEntry> all = everything(f.db());
    // From here the indexes follow the steps: 0 cash, 1 annual, 2 undo, 3 settlement, 4 reversal,
    // 5 to 7 the rollover charges, 8 the rollover run.
    const JournalEntry &cash = all[0];
    EXPECT_EQ(cash.role, QStringLiteral("操作员1"));
    EXPECT_EQ(cash.name, QStringLiteral("张三"));
    EXPECT_EQ(cash.userNumber, QStringLiteral("001"));
    EXPECT_EQ(cash.recordNo, PaymentFixture::kZhang);
    EXPECT_EQ(cash.amount, yuan(30));
    // At 10 yuan a month, 30 yuan pays three months and moves paid-until from 10 March to 10 June.
    // The arrears go from 25 to 25 - 30 = -5, a credit.
    EXPECT_EQ(cash.months, 3);
    EXPECT_EQ(cash.arrearsBefore, yuan(25));
    EXPECT_EQ(cash.arrearsAfter, yuan(-5));
    EXPECT_EQ(cash.paidUntilAfter, QDateTime(QDate(2009, 6, 10), QTime(0, 0)));
    EXPECT_EQ(cash.receipt, 1);
    EXPECT_EQ(all[1].receipt, 2);                   // the annual payment
    EXPECT_EQ(all[2].reverses, all[1].id);          // the undo names it
    // An undo or a reversal carries the payment's amount with the sign turned, so the pair adds up
    // to zero.
    EXPECT_EQ(all[2].amount, yuan(-120));
    EXPECT_EQ(all[3].receipt, 3);                   // the settlement: numbers never repeat, even after an undo
    EXPECT_EQ(all[4].reverses, cash.id);
    EXPECT_EQ(all[4].amount, yuan(-30));
    EXPECT_EQ(all[4].role, kAdmin);
    EXPECT_TRUE(all[4].detail.contains(QStringLiteral("收错了户")));
    EXPECT_EQ(all[8].amount, all[5].amount + all[6].amount + all[7].amount); // the rollover run's total
    EXPECT_EQ(all[8].kind, JournalKind::RolloverRun);
}

// The journal entry is part of the change: a journal that cannot be written takes
// the payment with it, and a record that cannot be written leaves no entry.
TEST(Journal, AFailedWriteLeavesNeitherTheChangeNorTheEntry)
{
    PaymentFixture f;
    // The same call succeeds while writes are allowed, so the refusal below can only come from the
    // failed write. It also gives the journal an entry to compare against.
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("10")).isOk());
    const SubscriberRecord before = f.record(PaymentFixture::kZhang);
    const size_t entries = everything(f.db()).size();
    {
        // The record of 张三 refuses every change, as a full disk would.
        test::RefusedWrites refused(f.dir.file(files::kSubscribers), f.db().currentOrigin().record);
        // Closes and reopens the files, so the payment goes through a database opened after the
        // refusal was put in place. Nothing needs doing while they are closed, hence the empty
        // first callback.
        const Status reopened = f.office->withSubscribersClosed([](const QString &) {}, [](const QString &path) {
            return RecordDb::open(path, ShareMode::Exclusive);
        });
        ASSERT_TRUE(reopened.isOk());
        // Selects 张三 again after the reopening, since the refusal covers that household's record
        // only.
        f.office->setCurrentRecord(PaymentFixture::kZhang);
        EXPECT_FALSE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("10")).isOk());
    }
    // Checked after the block, once the refusal object is gone. Both halves matter: the record
    // must be unchanged and the journal must not have grown.
    EXPECT_EQ(f.record(PaymentFixture::kZhang), before);
    EXPECT_EQ(everything(f.db()).size(), entries);
}

// Reversals, each in an office where one cash payment of 30 (three months) was
// taken from 张三 (paid until 2009-03-10, arrears 25, year total 20).
TEST(Reversal, TakesBackExactlyOnePaymentOrSaysWhatIsInTheWay)
{
    struct Case {
        const char *what;
        std::function<void(PaymentFixture &)> before; // after the payment, before the reversal
        // A piece of the message to look for, not the whole of it.
        const char *refusal;                          // empty: the reversal goes through
    };
    const Case cases[] = {
        {"cash", [](PaymentFixture &) {}, ""},
        {"after a rollover charged the household",
         [](PaymentFixture &f) {
             ASSERT_TRUE(runMonthlyRollover(f.db(), Money::fromYuan(10), {kAdmin, f.clock.now().addMonths(1)}).isOk());
         },
         ""},
        {"reversed twice",
         [](PaymentFixture &f) {
             // The payment is entry 1 and this first reversal entry 2, which is the number the
             // second attempt must name.
             ASSERT_TRUE(reversePayment(f.db(), 1, QStringLiteral("第一次"), {kAdmin, f.clock.now()}).isOk());
         },
         "已被第2条冲正"},
        {"a later payment in the way",
         [](PaymentFixture &f) {
             f.office->setCurrentRecord(PaymentFixture::kZhang);
             // Becomes entry 2. The older payment cannot be taken back from underneath it, and the
             // refusal must say which entry is in the way.
             ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("10")).isOk());
         },
         "第2条现金缴费"},
        {"the household deleted",
         [](PaymentFixture &f) {
             f.db().go(PaymentFixture::kZhang);
             // The journal entry of the payment outlives the household, so the reversal finds the
             // payment but no record to correct.
             ASSERT_TRUE(f.db().removeCurrent().isOk());
         },
         "可能已被删除"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new office for each case, so the payment is always entry 1 and the literal id below
        // holds.
        PaymentFixture f;
        ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30")).isOk());
        c.before(f);
        // The preparation may have moved the position or deleted the record, so it is set again
        // before reading. The result is kept unopened because the deleted household may not be
        // readable.
        f.db().go(PaymentFixture::kZhang);
        const Result<SubscriberRecord> was = readSubscriber(f.db());
        const Result<Reversal> reversal = reversePayment(f.db(), 1, QStringLiteral("收错了"), {kAdmin, f.clock.now()});
        // An empty text starts with its terminating zero, so this is true only for the cases that
        // expect a refusal.
        if (*c.refusal) {
            ASSERT_FALSE(reversal.isOk());
            EXPECT_TRUE(reversal.message().contains(QString::fromUtf8(c.refusal))) << reversal.message().toStdString();
            // Goes back to the household before comparing, as the reversal may have moved the
            // position. The comparison is skipped when there was no record to read beforehand.
            f.db().go(PaymentFixture::kZhang);
            if (was)
                EXPECT_EQ(readSubscriber(f.db()).value(), *was);
            continue;
        }
        ASSERT_TRUE(reversal.isOk()) << reversal.message().toStdString();
        const SubscriberRecord after = f.record(PaymentFixture::kZhang);
        EXPECT_EQ(after.paidUntil, QDateTime(QDate(2009, 3, 10), QTime(0, 0)));
        // Relative to the arrears just before, so that a rollover charge made since the payment
        // stays owed. In the plain case -5 + 30 gives back the original 25.
        EXPECT_EQ(after.arrears, was->arrears + yuan(30));
        EXPECT_EQ(after.yearTotal, yuan(20));
        // The reversal is also added at the end of the household's own payment log, with the
        // payment's date, amount, reason and who did it.
        EXPECT_TRUE(after.paymentLog.endsWith(QStringLiteral("冲正2009年5月20日的缴费:30元,原因:收错了,经办:管理员")))
            << after.paymentLog.toStdString();
        EXPECT_EQ(reversal->entry.reverses, 1);
        EXPECT_EQ(reversal->receipt, 1);
    }
}

// The ids used here follow from the order of the calls: the annual payment is entry 1, its
// reversal 2, the settlement 3 and its reversal 4.
TEST(Reversal, AnAnnualPaymentAndASettlementGoBackToTheirDates)
{
    PaymentFixture f;
    const Actor admin{kAdmin, f.clock.now()};
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Annual, QStringLiteral("100")).isOk());
    ASSERT_TRUE(reversePayment(f.db(), 1, QStringLiteral("年费收错"), admin).isOk());
    const SubscriberRecord zhang = f.record(PaymentFixture::kZhang);
    EXPECT_EQ(zhang.paidUntil, QDateTime(QDate(2009, 3, 10), QTime(0, 0)));
    // The rollover date must come back as well as paid-until, the arrears and the year total.
    EXPECT_EQ(zhang.rollover, QDateTime(QDate(2009, 4, 10), QTime(0, 0)));
    EXPECT_EQ(zhang.arrears, yuan(25));
    EXPECT_EQ(zhang.yearTotal, yuan(20));

    ReceiptNumbers numbers(f.files, f.dir.file(files::kReceiptCounter));
    SettlementRun run(f.db(), Money::fromYuan(10), admin, numbers);
    ASSERT_TRUE(run.settle(f.record(PaymentFixture::kLi)).isOk());
    ASSERT_TRUE(run.commit().isOk());
    const Result<Reversal> settled = reversePayment(f.db(), 3, QStringLiteral("没收到钱"), admin);
    ASSERT_TRUE(settled.isOk()) << settled.message().toStdString();
    // The settlement had paid off the arrears, so reversing it must make them owed again.
    EXPECT_EQ(f.record(PaymentFixture::kLi).arrears, yuan(25));
    EXPECT_EQ(f.record(PaymentFixture::kLi).paidUntil, QDateTime(QDate(2009, 3, 10), QTime(0, 0)));

    EXPECT_FALSE(reversePayment(f.db(), 2, QStringLiteral("x"), admin).isOk()); // a reversal is no payment
    // No entry has this number.
    EXPECT_FALSE(reversePayment(f.db(), 99, QStringLiteral("x"), admin).isOk());
    // Blanks alone count as no reason. Entry 3 is already reversed by now, yet the message must be
    // about the missing reason.
    const Result<Reversal> noReason = reversePayment(f.db(), 3, QStringLiteral("  "), admin);
    EXPECT_TRUE(noReason.message().contains(QStringLiteral("请填写冲正的原因")));
    // Entry 1 is already reversed too, but an operator must be told that the role does not allow
    // it.
    const Result<Reversal> operatorTries = reversePayment(f.db(), 1, QStringLiteral("x"), {QStringLiteral("操作员1"), f.clock.now()});
    EXPECT_TRUE(operatorTries.message().contains(kReversalNotAllowed));
}

// The office's last number lives outside the pair too: an older pair brought back
// (here: a journal emptied by a fresh pair) does not bring its numbers back.
TEST(ReceiptNumbersTest, NeverRepeatAfterAnOlderPairComesBack)
{
    // The two payments take numbers 1 and 2 and leave 2 in this office's counter file.
    PaymentFixture f;
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("10")).isOk());
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("10")).isOk());
    PaymentFixture older; // same counter file? no: its own directory
    // Joins the counter file of the first office with the empty journal of the other. The journal
    // alone would suggest starting again at 1; the counter makes the next number 3.
    ReceiptNumbers numbers(f.files, f.dir.file(files::kReceiptCounter));
    EXPECT_EQ(numbers.next(older.db()).value(), 3);
    // Asking for the next number does not itself advance the file, which still holds the last
    // number used by a payment.
    EXPECT_EQ(f.files.readAll(f.dir.file(files::kReceiptCounter)).trimmed(), QByteArray("2"));
}

} // namespace
} // namespace vendrel
