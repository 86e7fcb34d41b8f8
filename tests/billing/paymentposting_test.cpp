/*
 * Follows a payment from the typed amount to the written record. takePayment() works out the
 * posting, saves a backup of the household as it stands and then writes the record change and the
 * log entry; the tests read the record and the backup again to see what landed. Each test has a
 * fixture of its own with a monthly fee of 10 and kZhang as the current household. The last test
 * calls writePosting() directly, with postings altered by hand, to reach failures in the writing
 * step itself.
 */
#include "billing/paymentposting.h"

#include "billing/paymentbackup.h"
#include "billing/paymentfixture.h"
#include "billing/paymentlog.h"
#include "billing/posting.h"

using namespace vendrel;

namespace {

using test::PaymentFixture;

TEST(TakePayment, PostsTheRecordAndOneLogEntryAfterSavingTheBackup)
{
    PaymentFixture f;
    const SubscriberRecord before = f.record(PaymentFixture::kZhang);
    const SubscriberRecord li = f.record(PaymentFixture::kLi);
    const Result<Posting> posting = takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"));
    ASSERT_TRUE(posting.isOk()) << posting.message().toStdString();

    const SubscriberRecord after = f.record(PaymentFixture::kZhang);
    // 30 pays three fees of 10: the date goes from 10 March to 10 June, arrears from 25 to -5 and
    // the year's total from 20 to 50.
    EXPECT_EQ(after.paidUntil, QDateTime(QDate(2009, 6, 10), QTime(0, 0)));
    EXPECT_EQ(after.arrears, Money::fromYuan(-5));
    EXPECT_EQ(after.yearTotal, Money::fromYuan(50));
    EXPECT_EQ(after.paymentDate, f.clock.now());
    EXPECT_EQ(after.handler, QStringLiteral("操作员1"));
    EXPECT_EQ(after.rollover, before.rollover);
    // The old log stays in front and the new entry is added once at its end.
    EXPECT_EQ(after.paymentLog, before.paymentLog + cashPaymentEntry(QDate(2009, 5, 20), Money::fromYuan(30),
                                                                     QStringLiteral("操作员1")));

    Result<std::unique_ptr<RecordDb>> backup = RecordDb::open(paymentBackupPath(f.backupDir(), before.name));
    ASSERT_TRUE(backup.isOk());
    (*backup)->first();
    // Equal to the record before the payment, so the backup was taken ahead of the write; a later
    // one would show a year's total of 50 instead of 20.
    EXPECT_EQ(*readSubscriber(**backup), before);

    // A second payment the same day: two entries, the later time kept.
    f.clock.set(f.clock.now().addSecs(3600));
    // The clock has moved by an hour so that paymentDate can tell the two payments apart. The log
    // entries carry just the day, which is why the same text is counted twice.
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("10")).isOk());
    const SubscriberRecord again = f.record(PaymentFixture::kZhang);
    EXPECT_EQ(again.paymentLog.count(QStringLiteral("2009年5月20日该户缴费:")), 2);
    EXPECT_EQ(again.paymentDate, f.clock.now());
    EXPECT_EQ(f.record(PaymentFixture::kLi), li) << "other households untouched";
}

TEST(TakePayment, AnnualPaymentSavesTheBackupToo)
{
    PaymentFixture f;
    const SubscriberRecord before = f.record(PaymentFixture::kZhang);
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Annual, QStringLiteral("100")).isOk());
    const SubscriberRecord after = f.record(PaymentFixture::kZhang);
    EXPECT_EQ(after.paidUntil, QDateTime(QDate(2009, 12, 31), QTime(0, 0)));
    EXPECT_EQ(after.rollover, after.paidUntil);
    // Arrears of 25 are wiped out; the cash rule would have left 25 - 100 = -75.
    EXPECT_EQ(after.arrears, Money());
    EXPECT_EQ(after.yearTotal, Money::fromYuan(120));
    EXPECT_EQ(after.paymentLog.count(QStringLiteral("该户全年一次性缴费:100元")), 1);
    Result<std::unique_ptr<RecordDb>> backup = RecordDb::open(paymentBackupPath(f.backupDir(), before.name));
    ASSERT_TRUE(backup.isOk());
    (*backup)->first();
    EXPECT_EQ(*readSubscriber(**backup), before);
}

TEST(TakePayment, NothingIsWrittenWhenAStepFails)
{
    // Each row sets up one obstacle and gives the start of the message expected for it. The
    // blocked folder is met after the amount has been accepted and still before the record is
    // written. Record 1 is the system record, and record 9 does not exist, since the fixture's
    // households are records 2 to 4.
    const struct {
        const char *what;
        std::function<void(PaymentFixture &)> arrange;
        QString amount;
        QString messageStart;
    } cases[] = {
        {"backup folder blocked by a file",
         [](PaymentFixture &f) { ASSERT_TRUE(f.files.writeAll(f.backupDir(), "x")); }, QStringLiteral("30"),
         QStringLiteral("缴费未成功：交费备份无法保存")},
        {"amount no number", [](PaymentFixture &) {}, QStringLiteral("三十"), QStringLiteral("缴费未成功：“缴费”框")},
        {"system record current", [](PaymentFixture &f) { f.office->setCurrentRecord(1); }, QStringLiteral("30"),
         QStringLiteral("缴费未成功：请先选定一个用户")},
        {"record gone", [](PaymentFixture &f) { f.office->setCurrentRecord(9); }, QStringLiteral("30"),
         QStringLiteral("缴费未成功：请先选定一个用户")},
        {"amount the record cannot hold", [](PaymentFixture &) {}, QStringLiteral("1e40"),
         QStringLiteral("缴费未成功：")},
    };
    for (const auto &c : cases) {
        PaymentFixture f;
        const SubscriberRecord before = f.record(PaymentFixture::kZhang);
        // Catches a write that comparing one household would miss, such as one to another record.
        // It is read before arrange(), so an arrangement must not change the database itself;
        // these write a plain file or switch the current record number.
        const qint64 changes = f.db().changeCounter();
        c.arrange(f);
        for (PaymentKind kind : {PaymentKind::Cash, PaymentKind::Annual}) {
            const Result<Posting> posting = takePayment(f.current(), f.desk(), kind, c.amount);
            ASSERT_FALSE(posting.isOk()) << c.what;
            EXPECT_TRUE(posting.message().startsWith(c.messageStart)) << c.what << ": " << posting.message().toStdString();
        }
        EXPECT_EQ(f.record(PaymentFixture::kZhang), before) << c.what;
        EXPECT_EQ(f.db().changeCounter(), changes) << c.what;
    }
}

TEST(CollectionVisitRecord, AppendsOnlyTheVisitEntry)
{
    PaymentFixture f;
    const SubscriberRecord before = f.record(PaymentFixture::kZhang);
    ASSERT_TRUE(recordCollectionVisit(f.current(), QStringLiteral("20020101"), f.clock.now().date()).isOk());
    // A visit is no payment, so the amounts, the payment date and the handler stay as they were.
    // The logged day is the typed one in 2002, not the clock's in 2009.
    SubscriberRecord want = before;
    want.paymentLog += QStringLiteral("\r\n    2002年1月1日已催收过此户");
    EXPECT_EQ(f.record(PaymentFixture::kZhang), want);

    // A year alone is no date. After the refusal the log must still end with the single entry from
    // above.
    EXPECT_FALSE(recordCollectionVisit(f.current(), QStringLiteral("2002"), f.clock.now().date()).isOk());
    EXPECT_EQ(f.record(PaymentFixture::kZhang), want);
}

} // namespace

namespace {

TEST(TakePayment, MoreThanTwoYearsOfFeesIsTakenOnlyWhenConfirmed)
{
    PaymentFixture f;
    const SubscriberRecord before = f.record(PaymentFixture::kZhang);
    // 2500 is well above 24 fees of 10, which is 240, so the payment has to be confirmed. The
    // question spells the sum out in capital numerals as well.
    const QString question = largeAmountQuestion(Money::fromYuan(2500));
    EXPECT_TRUE(question.contains(QStringLiteral("贰仟伍佰元整"))) << question.toStdString();
    // The answer must be set up before the call, because the question is put from inside
    // takePayment(). Answering no makes the payment fail and leaves the record alone.
    f.prompts.expectQuestion(question, false);
    const Result<Posting> refused = takePayment(f.current(), f.desk(), PaymentKind::Annual, QStringLiteral("2500"));
    EXPECT_FALSE(refused.isOk());
    EXPECT_EQ(f.record(PaymentFixture::kZhang), before);

    f.prompts.expectQuestion(question, true);
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Annual, QStringLiteral("2500")).isOk());
    // 20 + 2500: the attempt that was declined has added nothing.
    EXPECT_EQ(f.record(PaymentFixture::kZhang).yearTotal, Money::fromYuan(2520));
    // Two years of fees exactly is asked about by nobody.
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("240")).isOk());
}

// The record change is made first; when the log entry then cannot be written
// (here a handler name GBK cannot carry), the change goes too.
TEST(WritePosting, RecordChangeAndLogEntryLandTogether)
{
    PaymentFixture f;
    const SubscriberRecord before = f.record(PaymentFixture::kZhang);
    const Result<Posting> fine = cashPosting(before, QStringLiteral("30"), Money::fromYuan(10), f.clock.now(),
                                             QStringLiteral("操作员1"));
    ASSERT_TRUE(fine.isOk());
    // Only the log entry is spoiled and the record half could still be written, so an unchanged
    // record afterwards shows that the first step was taken back.
    Posting unloggable = *fine;
    unloggable.logEntry += QString::fromUtf8("\xF0\x9F\x98\x80");
    // The returned reference is dropped; the call puts the database at the current household,
    // which writePosting() needs because it is given no record number. It is repeated before each
    // write, since f.record() reads in between.
    f.office->atCurrent();
    const Status written = writePosting(f.db(), before, unloggable, {QStringLiteral("操作员1"), f.clock.now()}).status();
    EXPECT_FALSE(written.isOk());
    EXPECT_EQ(f.record(PaymentFixture::kZhang), before);

    // The same posting with an entry GBK carries lands whole.
    f.office->atCurrent();
    // before still describes the stored record, as the failed write left nothing behind, so the
    // untouched posting can be written from the same starting point.
    ASSERT_TRUE(writePosting(f.db(), before, *fine, {QStringLiteral("操作员1"), f.clock.now()}).isOk());
    const SubscriberRecord after = f.record(PaymentFixture::kZhang);
    EXPECT_EQ(after.arrears, Money::fromYuan(-5));
    EXPECT_TRUE(after.paymentLog.endsWith(fine->logEntry));

    // A posting that would take the year's total past what its field holds.
    Posting tooMuch = *fine;
    // Set by hand to one fen over the limit, because the posting functions already refuse an
    // amount that large. writePosting() therefore has to check the total itself.
    tooMuch.record.yearTotal = Money::fromFen(Money::kMaxStorableFen + 1);
    f.office->atCurrent();
    // The starting record is now after, since the previous posting has changed what is stored.
    const Status refused = writePosting(f.db(), after, tooMuch, {QStringLiteral("操作员1"), f.clock.now()}).status();
    EXPECT_EQ(refused.code(), StatusCode::RefusedInput);
    EXPECT_TRUE(refused.message().contains(QStringLiteral("131072元"))) << refused.message().toStdString();
    EXPECT_EQ(f.record(PaymentFixture::kZhang), after);
}

} // namespace
