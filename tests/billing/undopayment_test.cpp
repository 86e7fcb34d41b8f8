/*
 * Takes a payment in a temporary office, then undoes it from the backup that the payment left
 * behind, and checks the record, the prompts and the database's change counter. An undo finds the
 * backup by the household's name, asks a question that quotes the file's time, and only then
 * compares the backup with the present record. It may restore only the state just before the
 * latest payment. Each refusal must therefore give its own reason and leave the database
 * untouched.
 */
#include "billing/undopayment.h"

#include "billing/newyear.h"
#include "billing/paymentbackup.h"
#include "billing/paymentfixture.h"
#include "billing/paymentlog.h"
#include "billing/paymentposting.h"
#include "billing/rollover.h"
#include "common/textconv.h"
#include "support/rawsql.h"

#include <QFile>

using namespace vendrel;

namespace {

using test::PaymentFixture;

// The question quotes the backup file's modification time, so this must be called after the last
// step that writes that file. The path depends on the name alone, which means that households of
// the same name share one backup.
QString questionFor(PaymentFixture &f, const QString &name)
{
    return undoQuestion(f.files.modified(paymentBackupPath(f.backupDir(), name)), name);
}

// Pays for whichever household is current in the office, and leaves the backup that the tests then
// undo from.
void pay(PaymentFixture &f, PaymentKind kind, const QString &amount)
{
    const Result<Posting> posting = takePayment(f.current(), f.desk(), kind, amount);
    ASSERT_TRUE(posting.isOk()) << posting.message().toStdString();
}

TEST(UndoPayment, QuestionShowsTheBackupTimeAndTheName)
{
    const QDateTime taken(QDate(2009, 5, 20), QTime(9, 5, 7));
    // The hour is written without a leading zero, but minutes and seconds have two digits:
    // 9:05:07.
    EXPECT_EQ(undoQuestion(taken, QStringLiteral("张三")),
              QStringLiteral("注意:检测到备份文件为2009年5月20日 9:05:07,您欲将用户 张三 的数据恢复到本次收费以前状态?"
                             "别忘了重新收费哦 ＾＿＾"));
}

TEST(UndoPayment, PutsTheRecordBackInPlaceAndCanBeRepeated)
{
    for (const PaymentKind kind : {PaymentKind::Cash, PaymentKind::Annual}) {
        PaymentFixture f;
        const SubscriberRecord before = f.record(PaymentFixture::kZhang);
        const SubscriberRecord neighbour = f.record(PaymentFixture::kLi);
        pay(f, kind, QStringLiteral("30"));
        // Makes sure the payment changed the record; otherwise the comparison after the undo would
        // prove nothing.
        ASSERT_NE(f.record(PaymentFixture::kZhang), before);

        // The second round starts from the record already restored. The backup is still there, the
        // same question is asked, and the result is the same.
        for (int round = 0; round < 2; ++round) {
            f.prompts.expectQuestion(questionFor(f, before.name), true, kUndoQuestionTitle);
            EXPECT_TRUE(undoPayment(f.current(), f.desk()));
            f.prompts.verify();
            EXPECT_EQ(f.record(PaymentFixture::kZhang), before);
            EXPECT_EQ(f.record(PaymentFixture::kLi), neighbour);
            // The record is overwritten where it stands: none is added or removed, and the office
            // stays on the same household.
            EXPECT_EQ(f.db().recordCount(), 4);
            EXPECT_EQ(f.office->currentRecord(), PaymentFixture::kZhang);
        }
    }
}

TEST(UndoPayment, NoChangesOnNo)
{
    PaymentFixture f;
    pay(f, PaymentKind::Cash, QStringLiteral("30"));
    const SubscriberRecord paid = f.record(PaymentFixture::kZhang);
    // The backup is a good one here, so the no is the only thing that stops the undo.
    f.prompts.expectQuestion(questionFor(f, paid.name), false, kUndoQuestionTitle);
    EXPECT_FALSE(undoPayment(f.current(), f.desk()));
    EXPECT_EQ(f.record(PaymentFixture::kZhang), paid);
}

TEST(UndoPayment, RefusesAndChangesNothing)
{
    const PromptIcon plain = PromptIcon::None;
    const PromptIcon warning = PromptIcon::Warning;
    const struct {
        const char *what;
        std::function<void(PaymentFixture &)> arrange; // after a cash payment of 30 by 张三 001
        bool asked;                                    // the question comes before the refusal
        QString message;                               // empty: the backup reader's refusal
        PromptIcon icon;
    } cases[] = {
        {"never paid in cash", [](PaymentFixture &f) { f.office->setCurrentRecord(PaymentFixture::kLi); }, false,
         kNoPaymentBackup, plain},
        {"backup of the other 张三",
         [](PaymentFixture &f) {
             // The other 张三 pays last, and his backup replaces the first one under their shared
             // name. Back on the first household, only the user number shows that the backup is
             // not his.
             f.office->setCurrentRecord(PaymentFixture::kZhang2);
             pay(f, PaymentKind::Cash, QStringLiteral("10"));
             f.office->setCurrentRecord(PaymentFixture::kZhang);
         },
         true, kBackupNumberMismatch, plain},
        {"a settling receipt run logged since",
         [](PaymentFixture &f) {
             // The database has to stand on the current household before the log is extended.
             // Although the new entry is for zero yuan it counts as a payment, so with the 30 yuan
             // one there are two since the backup.
             f.office->atCurrent();
             ASSERT_TRUE(f.db().appendMemo(sub::PaymentLog, cashPaymentEntry(QDate(2009, 5, 21), Money(),
                                                                              QStringLiteral("管理员"))).isOk());
         },
         true,
         QStringLiteral("备份之后该用户已有2笔交费，恢复备份会把它们全部抹去，没有恢复。取消交费只能撤销最近的一笔交费"),
         warning},
        {"log rewritten since",
         [](PaymentFixture &f) {
             // Replacing the whole log means that it no longer continues from the one in the
             // backup, so the payments made since cannot be counted.
             f.office->atCurrent();
             ASSERT_TRUE(f.db().modify({{sub::PaymentLog, QStringLiteral("别的")}}).isOk());
         },
         true, QStringLiteral("交费备份与该用户现在的交费记录对不上，不是这笔交费之前的资料，没有恢复"), warning},
        {"backup of the same household in another office's database",
         [](PaymentFixture &f) {
             // Same name, number and log up to the payment: only the pair tells them apart.
             const QString other = f.dir.file(QStringLiteral("other.kvf"));
             f.office->atCurrent();
             ASSERT_TRUE(f.db().copyTo(other, f.clock.now()).isOk());
             auto copy = RecordDb::open(other, ShareMode::Exclusive);
             ASSERT_TRUE(copy.isOk());
             ASSERT_TRUE((*copy)->go(PaymentFixture::kZhang));
             // Arrears and end date are given values unlike the real ones, so restoring from this
             // copy by mistake would show at once in the record comparison.
             ASSERT_TRUE((*copy)->modify({{sub::Arrears, 999.0}, {sub::PaidUntil, QDateTime(QDate(2001, 1, 1), QTime())}}).isOk());
             const Result<SubscriberRecord> theirs = readSubscriber(**copy);
             ASSERT_TRUE(theirs.isOk());
             ASSERT_TRUE(savePaymentBackup(f.files, f.backupDir(), **copy, *theirs, f.clock.now()).isOk());
         },
         true, {}, warning},
        {"backup of a household deleted and added again under that name and number",
         [](PaymentFixture &f) {
             // The values are read before the removal and written back unchanged. Name, number and
             // log all match the backup, and only the record's identity is new.
             f.office->atCurrent();
             const Result<SubscriberRecord> record = readSubscriber(f.db());
             ASSERT_TRUE(record.isOk());
             ASSERT_TRUE(f.db().removeCurrent().isOk());
             ASSERT_TRUE(f.db().add(subscriberValues(*record)).isOk());
             // The household added again is the last record, so the office is moved there.
             f.office->setCurrentRecord(f.db().recordCount());
         },
         true, {}, warning},
        {"a rollover since",
         [](PaymentFixture &f) {
             // Two months ahead of the fixture's clock, so that rent falls due and the rollover
             // does change the record.
             ASSERT_TRUE(runMonthlyRollover(f.db(), f.office->settings().monthlyFee,
                                            {QStringLiteral("管理员"), f.clock.now().addMonths(2)}).isOk());
         },
         true, changedSinceBackupMessage(QStringLiteral("月租结转")), warning},
        {"a new year since",
         [](PaymentFixture &f) { ASSERT_TRUE(runNewYearRollover(f.db(), {QStringLiteral("管理员"), f.clock.now()}).isOk()); }, true,
         changedSinceBackupMessage(QStringLiteral("新年结转")), warning},
        {"an edit since",
         [](PaymentFixture &f) {
             // An address has nothing to do with payments, yet restoring the whole record would
             // silently lose the edit.
             f.office->atCurrent();
             ASSERT_TRUE(f.db().modify({{sub::Address, QStringLiteral("西庄二组")}}).isOk());
         },
         true, changedSinceBackupMessage(QStringLiteral("资料修改")), warning},
        {"backup of two records",
         [](PaymentFixture &f) {
             // A second household with the same name and number makes the backup saved next hold
             // two records, and nothing tells which one to restore.
             f.addHousehold(QStringLiteral("张三"), QStringLiteral("001"));
             const SubscriberRecord record = f.record(PaymentFixture::kZhang);
             ASSERT_TRUE(savePaymentBackup(f.files, f.backupDir(), f.db(), record, f.clock.now()).isOk());
         },
         true, QStringLiteral("交费备份中有2条记录，应当正好是1条，无法确定恢复哪一条，没有恢复"), warning},
        {"damaged backup",
         [](PaymentFixture &f) {
             const QString path = paymentBackupPath(f.backupDir(), QStringLiteral("张三"));
             // Keeps the first 700 bytes only, as after a copy that was cut short.
             ASSERT_TRUE(f.files.writeAll(path, f.files.readAll(path).left(700)));
         },
         true, {}, warning},
        {"backup without its memo file",
         [](PaymentFixture &f) {
             // The records file itself is left whole; only the memo file beside it is missing.
             ASSERT_TRUE(QFile::remove(RecordDb::memoPathFor(paymentBackupPath(f.backupDir(), QStringLiteral("张三")))));
         },
         true, {}, warning},
        {"backup of another layout",
         [](PaymentFixture &f) {
             const QString path = paymentBackupPath(f.backupDir(), QStringLiteral("张三"));
             // A readable database, but with a single field, so it is not a subscriber record.
             ASSERT_TRUE(RecordDb::create(path, {{QStringLiteral("用户名称"), FieldType::Text, 20}}, f.clock.now()).isOk());
         },
         true, {}, warning},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentFixture f;
        pay(f, PaymentKind::Cash, QStringLiteral("30"));
        c.arrange(f);
        // Read after the arrangement, since some cases move the office to another household.
        const int current = f.office->currentRecord();
        // The snapshot and the counter are also taken after the arrangement, so the changes a case
        // makes itself are not held against the undo.
        const SubscriberRecord before = f.record(current);
        const qint64 changes = f.db().changeCounter();
        QString message = c.message;
        if (message.isEmpty()) {
            // Where the table gives no message, the reader is asked directly. If it cannot read
            // the backup, its own reason is expected; if it can, the fault must be that the backup
            // was not taken from this household in this database.
            const Result<PaymentBackup> read = readPaymentBackup(paymentBackupPath(f.backupDir(), before.name));
            message = read ? QStringLiteral("交费备份无法使用，没有恢复：备份不是从现在这份用户数据中的这一户取得的（可能是别处的备份，"
                                            "或者备份之后用户数据被导入、恢复或重新排序过）")
                           : read.message();
            ASSERT_TRUE(message.startsWith(QStringLiteral("交费备份无法使用，没有恢复："))) << message.toStdString();
        }
        // Answered yes, so what stops the undo is the check that follows and not the operator.
        if (c.asked)
            f.prompts.expectQuestion(questionFor(f, before.name), true, kUndoQuestionTitle);
        f.prompts.expectMessage(message, c.icon);
        EXPECT_FALSE(undoPayment(f.current(), f.desk()));
        f.prompts.verify();
        EXPECT_EQ(f.record(current), before);
        // An unchanged counter also rules out a write that put the same values back, which
        // comparing the records alone would miss.
        EXPECT_EQ(f.db().changeCounter(), changes);
    }
}

} // namespace

namespace {

// A payment backup holding a value no office has cannot be read: the undo says
// so, naming the household and the field, and not that the household was rolled
// over or edited since.
TEST(UndoPayment, ABackupThatCannotBeReadIsSaidToBeUnreadable)
{
    // Dates are stored as milliseconds, so the day number is multiplied by the 86,400,000
    // milliseconds of a day. The year is 9, far below the accepted 1900.
    const QByteArray year9 = QByteArray::number(QDate(9, 1, 1).toJulianDay() * 86400000LL);
    const struct {
        // The assignment that plants the bad value: an amount far too large, a date far too early,
        // and text where a number belongs.
        QByteArray stored;
        QString why;
    } cases[] = {
        {"c7 = 1e39", QStringLiteral("“欠费金额”超出了一项金额最多能存的131072元，不是真实的金额")},
        {"c6 = " + year9, QStringLiteral("“收视结止”是9年1月1日，不在1900年至2199年之间，不是真实的日期")},
        {"c12 = 'abc'", QStringLiteral("“本年累交”中存放的不是数值")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        PaymentFixture f;
        pay(f, PaymentKind::Cash, QStringLiteral("30"));
        const SubscriberRecord paid = f.record(PaymentFixture::kZhang);
        const QString backup = paymentBackupPath(f.backupDir(), paid.name);
        test::runSql(backup, ("UPDATE records SET " + c.stored).constData());
        // The seal is renewed after the direct edit, so that the reader gets as far as the bad
        // value and can name its field.
        test::resealRecords(backup);
        // Counts changes in the office's own database; the planted value went into the backup file
        // only.
        const qint64 changes = f.db().changeCounter();

        f.prompts.expectQuestion(questionFor(f, paid.name), true, kUndoQuestionTitle);
        // Both texts are filled in by a single arg call, so a percent sign in the path cannot be
        // taken for the second place marker.
        f.prompts.expectMessage(QStringLiteral("交费备份无法使用，没有恢复：无法读取 %1: 第1条记录（张三，用户编号001）的%2，"
                                               "文件已损坏或被别的程序改动过")
                                    .arg(backup, c.why),
                                PromptIcon::Warning);
        EXPECT_FALSE(undoPayment(f.current(), f.desk()));
        f.prompts.verify();
        EXPECT_EQ(f.record(PaymentFixture::kZhang), paid);
        EXPECT_EQ(f.db().changeCounter(), changes);
    }
}

} // namespace
