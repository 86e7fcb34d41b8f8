/*
 * Checks that a counter payment keeps the method, reference number and time it came with, and that
 * a reference stands for one booking at a time. The payment tests book through takePayment on the
 * fixture's current household and read the journal back, so they see what was stored. Reversing or
 * undoing a payment adds an entry with the same reference, after which that reference may be
 * booked again. The PayMethods tests cover which methods a payment may name and the provider
 * totals kept per day. Later steps in a test lean on what earlier ones booked.
 */
#include "billing/paymentsource.h"

#include "billing/dayclosing.h"
#include "billing/paymentfixture.h"
#include "billing/paymentbackup.h"
#include "billing/reversal.h"
#include "billing/undopayment.h"
#include "storage/paymethods.h"

using namespace vendrel;

namespace {

using test::PaymentFixture;

const QString kWeChat = QStringLiteral("微信");
const QString kAlipay = QStringLiteral("支付宝");

// The third field, the time, stays empty here; takePayment fills it in when it books the entry.
PaymentSource weChat(const QString &reference)
{
    return {kWeChat, reference, {}};
}

// The day's entries of the counter kinds, still in journal order, so back() is the latest payment.
std::vector<JournalEntry> payments(RecordDb &db, const QDate &day)
{
    std::vector<JournalEntry> all = journalOfDay(db, day).value();
    std::erase_if(all, [](const JournalEntry &e) { return !isCounterKind(e.kind); });
    return all;
}

TEST(PaymentSources, APaymentByAnotherMethodKeepsItsMethodReferenceAndTime)
{
    PaymentFixture f;
    const Result<Posting> paid =
        takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"), weChat(QStringLiteral("4200001234567890")));
    ASSERT_TRUE(paid.isOk()) << paid.message().toStdString();
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("10")).isOk());

    const std::vector<JournalEntry> entries = payments(f.db(), f.clock.now().date());
    ASSERT_EQ(entries.size(), 2u);
    // The source went in without a time and comes back with the clock's. Comparing with another
    // now() works only while the fixture's clock stands still between calls.
    EXPECT_EQ(entries[0].source, (PaymentSource{kWeChat, QStringLiteral("4200001234567890"), f.clock.now()}));
    EXPECT_EQ(entries[1].source, PaymentSource()) << "cash stays cash, with no row of its own";
    EXPECT_EQ(journalEntry(f.db(), entries[0].id).value().source, entries[0].source);
    // A long reference is shortened to its last six characters: 4200001234567890 is shown as
    // …567890.
    EXPECT_EQ(sourceText(entries[0].source), QStringLiteral("微信 …567890"));
    EXPECT_EQ(sourceText(entries[1].source), kCashMethod);
    EXPECT_EQ(f.record(PaymentFixture::kZhang).arrears, Money::fromYuan(-15)) << "the record moves as a cash payment's";
}

TEST(PaymentSources, AReferenceStandsOncePerMethodAndTheRefusalNamesTheFirstPayment)
{
    PaymentFixture f;
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"), weChat(QStringLiteral("T1"))).isOk());
    const qint64 receipt = payments(f.db(), f.clock.now().date()).back().receipt;
    // The second try is for another household and another kind of payment, and neither may make a
    // used reference count as new.
    f.office->setCurrentRecord(PaymentFixture::kLi);
    const SubscriberRecord li = f.record(PaymentFixture::kLi);
    // Counts the whole journal and not just the payments, so an entry of any kind left by the
    // refused attempt would show.
    const qint64 entriesBefore = journalOfDay(f.db(), f.clock.now().date()).value().size();

    const Result<Posting> twice =
        takePayment(f.current(), f.desk(), PaymentKind::Annual, QStringLiteral("100"), weChat(QStringLiteral("T1")));
    ASSERT_FALSE(twice.isOk());
    for (const QString &named : {QStringLiteral("张三"), QStringLiteral("001"), QStringLiteral("2009年5月20日"),
                                 QStringLiteral("收据号%1").arg(receipt)})
        EXPECT_TRUE(twice.message().contains(named)) << twice.message().toStdString();
    EXPECT_EQ(f.record(PaymentFixture::kLi), li);
    EXPECT_EQ(journalOfDay(f.db(), f.clock.now().date()).value().size(), size_t(entriesBefore));

    // The same number from another provider is another transfer.
    EXPECT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("10"), {kAlipay, QStringLiteral("T1"), {}}).isOk());
}

TEST(PaymentSources, SourcesTheBooksRefuseTakeNothing)
{
    struct Case {
        const char *what;
        PaymentSource source;
        const char *says;
    };
    // A blank reference counts as missing, while one with a space in front is refused rather than
    // trimmed. The long one is a single character over kMaxReferenceLength. 刷卡 is unknown only
    // because this fixture never adds it; the PayMethods test below does.
    const std::vector<Case> cases = {
        {"no reference", weChat(QString()), "交易单号"},
        {"blank reference", weChat(QStringLiteral("   ")), "交易单号"},
        {"spaces around", weChat(QStringLiteral(" T2")), "空格"},
        {"too long", weChat(QString(kMaxReferenceLength + 1, QLatin1Char('9'))), "最多"},
        {"unknown method", {QStringLiteral("刷卡"), QStringLiteral("T3"), {}}, "没有收款方式"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so the day's payments start out empty and no case sees
        // another's.
        PaymentFixture f;
        const SubscriberRecord before = f.record(PaymentFixture::kZhang);
        const Result<Posting> paid = takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"), c.source);
        EXPECT_FALSE(paid.isOk());
        EXPECT_TRUE(paid.message().contains(QString::fromUtf8(c.says))) << paid.message().toStdString();
        EXPECT_EQ(f.record(PaymentFixture::kZhang), before);
        EXPECT_TRUE(payments(f.db(), f.clock.now().date()).empty());
    }
}

TEST(PaymentSources, AReversalCarriesTheSourceAndFreesTheReference)
{
    PaymentFixture f;
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"), weChat(QStringLiteral("T9"))).isOk());
    const JournalEntry first = payments(f.db(), f.clock.now().date()).back();
    const Result<Reversal> reversed = reversePayment(f.db(), first.id, QStringLiteral("记错了户"), f.actor());
    ASSERT_TRUE(reversed.isOk()) << reversed.message().toStdString();
    EXPECT_EQ(reversed->entry.source, first.source);
    EXPECT_EQ(journalEntry(f.db(), reversed->entry.id).value().source, first.source);

    // The transfer is booked again, to the right household.
    f.office->setCurrentRecord(PaymentFixture::kLi);
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"), weChat(QStringLiteral("T9"))).isOk());
    // There are two layers: the Result tells whether the lookup worked, the optional inside it
    // whether a booking stands. Both are checked before the double dereference.
    const Result<std::optional<JournalEntry>> standing = standingBooking(f.db(), kWeChat, QStringLiteral("T9"));
    ASSERT_TRUE(standing.isOk() && *standing);
    EXPECT_EQ((*standing)->name, QStringLiteral("李四"));
    // Three entries bear T9: the first payment, its reversal and the new payment. Only the last of
    // them still stands.
    EXPECT_EQ(entriesWithReference(f.db(), kWeChat, QStringLiteral("T9")).value().size(), 3u);
    EXPECT_EQ(bookedReferences(f.db()).value(), (std::set<std::pair<QString, QString>>{{kWeChat, QStringLiteral("T9")}}));
}

TEST(PaymentSources, AnUndonePaymentFreesItsReferenceToo)
{
    PaymentFixture f;
    const QString name = f.record(PaymentFixture::kZhang).name;
    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"), weChat(QStringLiteral("U1"))).isOk());
    // The question quotes the backup's modification time, so its text is built after the payment
    // is taken, and it has to be expected before undoPayment asks it. The true is the answer
    // given.
    f.prompts.expectQuestion(undoQuestion(f.files.modified(paymentBackupPath(f.backupDir(), name)), name), true,
                             kUndoQuestionTitle);
    ASSERT_TRUE(undoPayment(f.current(), f.desk()));
    const JournalEntry undo = journalOfDay(f.db(), f.clock.today()).value().back();
    EXPECT_EQ(undo.kind, JournalKind::Undo);
    EXPECT_EQ(undo.source.reference, QStringLiteral("U1"));
    EXPECT_FALSE(standingBooking(f.db(), kWeChat, QStringLiteral("U1")).value().has_value());
    EXPECT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"), weChat(QStringLiteral("U1"))).isOk());
}

TEST(PayMethods, TheAdministratorAddsRetiresAndDeletesOnlyUnusedOnes)
{
    PaymentFixture f;
    RecordDb &db = f.db();
    EXPECT_EQ(readPayMethods(db).value().size(), 4u) << "a pair without the tables knows the built-in ones";
    ASSERT_TRUE(addPayMethod(db, QStringLiteral("云闪付")).isOk());
    ASSERT_TRUE(addPayMethod(db, QStringLiteral("刷卡")).isOk());
    // A name already listed is refused even with spaces around it, and so is a blank one. The
    // count of six below, four built-in and two added, shows that neither got in.
    EXPECT_FALSE(addPayMethod(db, QStringLiteral(" 云闪付 ")).isOk());
    EXPECT_FALSE(addPayMethod(db, QStringLiteral("  ")).isOk());
    std::vector<PayMethod> methods = readPayMethods(db).value();
    ASSERT_EQ(methods.size(), 6u);
    EXPECT_EQ(methods[0], (PayMethod{kCashMethod, false, true}));
    EXPECT_EQ(methods[4], (PayMethod{QStringLiteral("云闪付"), false, false}));

    ASSERT_TRUE(takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"),
                            {QStringLiteral("云闪付"), QStringLiteral("Y1"), {}})
                    .isOk());
    EXPECT_TRUE(payMethodInUse(db, QStringLiteral("云闪付")).value());
    // One payment is enough to keep a method from being deleted. The message has to point to
    // retiring it (停用) instead.
    const Status inUse = deletePayMethod(db, QStringLiteral("云闪付"));
    EXPECT_FALSE(inUse.isOk());
    EXPECT_TRUE(inUse.message().contains(QStringLiteral("停用")));
    EXPECT_FALSE(deletePayMethod(db, kAlipay).isOk()) << "built-in";
    EXPECT_FALSE(setPayMethodRetired(db, kCashMethod, true).isOk());
    EXPECT_FALSE(deletePayMethod(db, QStringLiteral("没有的")).isOk());
    ASSERT_TRUE(deletePayMethod(db, QStringLiteral("刷卡")).isOk());

    ASSERT_TRUE(setPayMethodRetired(db, QStringLiteral("云闪付"), true).isOk());
    methods = readPayMethods(db).value();
    ASSERT_EQ(methods.size(), 5u);
    EXPECT_TRUE(methods[4].retired);
    // Y2 is a new reference, so the refusal comes from the method being retired and not from a
    // repeat of Y1.
    const Result<Posting> retired = takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"),
                                                {QStringLiteral("云闪付"), QStringLiteral("Y2"), {}});
    EXPECT_FALSE(retired.isOk());
    EXPECT_TRUE(retired.message().contains(QStringLiteral("停用")));
}

TEST(PayMethods, StatementTotalsAreKeptByDayAndMethod)
{
    PaymentFixture f;
    const QDate day(2009, 5, 20);
    EXPECT_TRUE(statementTotals(f.db(), day).value().empty());
    ASSERT_TRUE(setStatementTotal(f.db(), day, kWeChat, Money::fromFen(12345)).isOk());
    // A second total for the same day and method replaces the first: 12000 fen are expected, not
    // the sum of 24345.
    ASSERT_TRUE(setStatementTotal(f.db(), day, kWeChat, Money::fromFen(12000)).isOk());
    ASSERT_TRUE(setStatementTotal(f.db(), day.addDays(1), kAlipay, Money::fromFen(500)).isOk());
    EXPECT_EQ(statementTotals(f.db(), day).value(), (std::map<QString, Money>{{kWeChat, Money::fromFen(12000)}}));
}

} // namespace
