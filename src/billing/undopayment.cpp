/*
 * Puts a household's record back to its state before the latest payment, provided nothing else has
 * changed it since. undoPayment() finds the backup, asks the operator, has readPaymentBackup()
 * check it, and compares number, name, origin and payment log with the household. It then replays
 * the logged payment on the backup; if the result differs from the present record, something else
 * changed too and the undo is refused. The restored record is written as a posting of its own,
 * tied in the journal to the payment it reverses. Reads in between can move the database, so the
 * record number is kept and gone back to.
 */
#include "billing/undopayment.h"

#include "billing/householdfees.h"

#include "billing/journal.h"
#include "billing/payment.h"
#include "billing/paymentbackup.h"
#include "billing/paymentlog.h"
#include "billing/paymentposting.h"
#include "billing/posting.h"
#include "common/textconv.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/prompts.h"
#include "storage/subscriberdb.h"

namespace vendrel {

namespace {

// Wraps a reason in the words saying the backup is unusable and nothing was restored, so every
// caller's message ends with the actual cause.
Status refused(const QString &why)
{
    return Status::error(StatusCode::Damaged, QStringLiteral("交费备份无法使用，没有恢复：") + why);
}

// The record as the one payment logged since the backup leaves it, the log
// aside; none when no payment entry can be read back.
std::optional<SubscriberRecord> replayedPayment(const SubscriberRecord &backup, const SubscriberRecord &current,
                                                Money monthlyFee)
{
    // Text past the length of the backup's log is what was logged since. This holds only if the
    // backup's log begins the current one, which undoPayment() establishes through
    // paymentsUndone() beforehand.
    const std::optional<LoggedPayment> paid = lastLoggedPayment(current.paymentLog.mid(backup.paymentLog.size()));
    // With no payment found in that text the backup itself is the expected record, so any
    // difference from it counts as another change.
    if (!paid)
        return backup;
    // The replay uses the payment's own amount, role and date, not those of the undo; otherwise
    // fields set by the payment would differ and look like a later edit.
    const Result<Posting> posting =
        paid->annual ? annualPosting(backup, paid->amountText, current.paymentDate, paid->role)
                     : cashPosting(backup, paid->amountText, monthlyFee, current.paymentDate, paid->role);
    if (!posting)
        return std::nullopt;
    return posting->record;
}

// What, besides the one payment, changed the record since the backup: empty
// when nothing did.
QString changesBesidesThePayment(const SubscriberRecord &backup, const SubscriberRecord &current, Money monthlyFee)
{
    std::optional<SubscriberRecord> expected = replayedPayment(backup, current, monthlyFee);
    if (!expected)
        return QStringLiteral("交费记录");
    // The replay is not expected to reproduce the log, so the current one is taken over and drops
    // out of the comparison.
    expected->paymentLog = current.paymentLog;
    if (*expected == current)
        return {};
    QStringList changes;
    if (expected->arrears != current.arrears || expected->rollover != current.rollover)
        changes << QStringLiteral("月租结转");
    if (expected->yearTotal != current.yearTotal || expected->installFee != current.installFee)
        changes << QStringLiteral("新年结转");
    // The four fields tested above are made equal, so a remaining difference lies elsewhere in the
    // record. If only arrears differ, the answer is 月租结转; if some other field differs too, it is
    // 月租结转、资料修改.
    SubscriberRecord rest = *expected;
    rest.arrears = current.arrears;
    rest.rollover = current.rollover;
    rest.yearTotal = current.yearTotal;
    rest.installFee = current.installFee;
    if (rest != current)
        changes << QStringLiteral("资料修改");
    return changes.join(QStringLiteral("、"));
}

} // namespace

QString changedSinceBackupMessage(const QString &changes)
{
    return QStringLiteral("交费备份之后，该户的资料除了这笔交费还有别的变动（%1），恢复备份会把这些变动一并抹去，没有恢复。"
                          "这笔交费请核对后用“账务管理 > 冲正”更正")
        .arg(changes);
}

QString undoQuestion(const QDateTime &backupTime, const QString &name)
{
    return QStringLiteral("注意:检测到备份文件为") + dateText(backupTime) + backupTime.time().toString(QStringLiteral(" H:mm:ss"))
           + QStringLiteral(",您欲将用户 ") + name + QStringLiteral(" 的数据恢复到本次收费以前状态?别忘了重新收费哦 ＾＿＾");
}

Result<PaymentBackup> readPaymentBackup(const QString &path)
{
    // The checks go from outside in: the file as a whole, then its layout, then every record. The
    // fields are read only when all of these have passed.
    if (Status whole = RecordDb::checkIncoming(path); !whole)
        return refused(whole.message());
    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(path, ShareMode::Shared);
    if (!opened)
        return refused(opened.message());
    RecordDb &backup = **opened;
    if (Status layout = checkSubscriberLayout(backup); !layout)
        return refused(layout.message());
    if (Status read = backup.readEveryRecord(); !read)
        return refused(read.message());
    // None or several records is refused as well, since there would be no telling which one to
    // restore.
    if (backup.recordCount() != 1)
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("交费备份中有%1条记录，应当正好是1条，无法确定恢复哪一条，没有恢复")
                                 .arg(backup.recordCount()));
    backup.first();
    Result<SubscriberRecord> record = readSubscriber(backup);
    // Taken while the database still stands on the one record, so the origin belongs to the record
    // just read.
    const RecordOrigin origin = backup.origin();
    if (!record)
        return refused(record.message());
    if (!backup.readStatus())
        return refused(backup.readStatus().message());
    return PaymentBackup{*record, origin};
}

int paymentsUndone(const SubscriberRecord &current, const SubscriberRecord &backup)
{
    if (!current.paymentLog.startsWith(backup.paymentLog))
        return -1;
    // Counts the entry marks in the added text: a backup log of two payments and a current log
    // with the same two plus one more gives 1. Equal logs give 0.
    return int(current.paymentLog.mid(backup.paymentLog.size()).count(kPaymentEntryMark));
}

bool undoPayment(RecordDb &db, const PaymentDesk &desk)
{
    Prompts &prompts = desk.prompts;
    // Kept so that the household can be found again after calls that may move to other records.
    const int recNo = db.recNo();
    Result<SubscriberRecord> current = currentSubscriber(db);
    if (!current) {
        prompts.message(current.message());
        return false;
    }
    const QString path = paymentBackupPath(desk.backupDir, current->name);
    if (!desk.files.exists(path)) {
        prompts.message(kNoPaymentBackup);
        return false;
    }
    // A no from the operator ends here without a further message; the other false returns tell
    // their reason.
    if (!prompts.question(undoQuestion(desk.files.modified(path), current->name), kUndoQuestionTitle))
        return false;

    Result<PaymentBackup> read = readPaymentBackup(path);
    if (!read) {
        prompts.message(read.message(), PromptIcon::Warning);
        return false;
    }
    const SubscriberRecord &backup = read->record;
    // The backup is looked up by name alone, so a household of the same name can own the file
    // found; the user number tells them apart.
    if (backup.userNumber != current->userNumber) {
        prompts.message(kBackupNumberMismatch);
        return false;
    }
    if (backup.name != current->name) {
        prompts.message(refused(QStringLiteral("备份是另一位用户（%1）的").arg(backup.name)).message(), PromptIcon::Warning);
        return false;
    }
    // The same name and number in another office's database, or in this one
    // before it was replaced, is another household.
    db.go(recNo);
    const RecordOrigin household = db.currentOrigin();
    if (read->origin != household) {
        prompts.message(refused(QStringLiteral("备份不是从现在这份用户数据中的这一户取得的（可能是别处的备份，"
                                               "或者备份之后用户数据被导入、恢复或重新排序过）"))
                            .message(),
                        PromptIcon::Warning);
        return false;
    }
    const int undone = paymentsUndone(*current, backup);
    if (undone < 0) {
        prompts.message(QStringLiteral("交费备份与该用户现在的交费记录对不上，不是这笔交费之前的资料，没有恢复"),
                        PromptIcon::Warning);
        return false;
    }
    // The backup holds the state before the first of these payments, so with two of them restoring
    // it would erase both.
    if (undone > 1) {
        prompts.message(QStringLiteral("备份之后该用户已有%1笔交费，恢复备份会把它们全部抹去，没有恢复。"
                                       "取消交费只能撤销最近的一笔交费")
                            .arg(undone),
                        PromptIcon::Warning);
        return false;
    }

    // An undo takes back one payment, never a rollover, a new year or an edit made since.
    // The payment counted its months at the household's due on the day it was taken.
    const Result<Money> due = householdDue(db, desk.monthlyFee, household.record, current->paymentDate.date());
    // The replay needs the due of the payment day: a fee changed since would give another number
    // of months and make the payment look like a different change.
    if (!due) {
        prompts.message(due.message(), PromptIcon::Warning);
        return false;
    }
    if (const QString changes = changesBesidesThePayment(backup, *current, *due);
        !changes.isEmpty()) {
        prompts.message(changedSinceBackupMessage(changes), PromptIcon::Warning);
        return false;
    }

    // Back on the household before its journal is searched and its record is written.
    db.go(recNo);
    // The journal names the payment taken back; the backup brings its own payment
    // log back, so the log gains no entry.
    Posting undo{.record = backup, .amount = backup.yearTotal - current->yearTotal, .kind = JournalKind::Undo};
    // The amount is negative for a payment that raised the yearly total: 100 in the backup and 340
    // now give -240. If no standing payment is found, or the journal cannot be read, the undo
    // still goes ahead, without naming an entry.
    if (const Result<std::optional<JournalEntry>> paid = lastStandingPayment(db); paid && *paid) {
        undo.reverses = (*paid)->id;
        undo.detail = QStringLiteral("取消第%1条%2").arg((*paid)->id).arg(journalKindText((*paid)->kind));
        // The undo takes the payment's source, so it counts against the same payment method.
        undo.source = (*paid)->source;
    }
    const Status restored =
        writePosting(db, *current, undo, {desk.role, desk.clock.now()}).status();
    // Done before the result is tested, so the caller finds the database on the same household
    // after a failure too.
    db.go(recNo);
    if (!restored) {
        prompts.message(QStringLiteral("取消交费未成功：") + restored.message(), PromptIcon::Warning);
        return false;
    }
    return true;
}

} // namespace vendrel
