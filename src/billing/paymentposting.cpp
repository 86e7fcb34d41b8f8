/*
 * Takes a payment, or notes a collection visit, for the household the database cursor stands on.
 * takePayment first runs through everything that can refuse it: the record, the fee due, the
 * amount, the source of the money and the operator's answer. Only then does it save the backup,
 * obtain a receipt number and write the posting. The cursor is shared with the helpers it calls,
 * so the household's record number is kept at the start and gone back to before the steps that
 * follow a possible move.
 */
#include "billing/paymentposting.h"

#include "billing/householdfees.h"
#include "billing/moneytext.h"
#include "billing/paymentbackup.h"
#include "billing/paymentsource.h"
#include "billing/posting.h"
#include "billing/receiptnumbers.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/prompts.h"
#include "session/runsettings.h"
#include "session/services.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"

namespace vendrel {

namespace {

// Keeps the status code, so a caller can still tell a refusal from a failure, and puts the same
// opening before the message.
Status notTaken(const Status &why)
{
    return Status::error(why.code(), QStringLiteral("缴费未成功：") + why.message());
}

} // namespace

// The capitals make a slipped digit easier to notice. At a fee of 7.2 two years come to 172.8, so
// 216 typed for 21.6 is asked about and also shown as 贰佰壹拾陆元整, while 172.8 itself passes unasked.
QString largeAmountQuestion(Money amount)
{
    return QStringLiteral("这笔缴费是 %1 元（%2），超过两年的月租。确实收这么多吗？")
        .arg(moneyText(amount), capitalMoneyText(amount));
}

Result<SubscriberRecord> currentSubscriber(const RecordDb &db)
{
    const QString none = QStringLiteral("请先选定一个用户");
    // Tested before reading, as there is no record to read past the end.
    if (db.atEnd())
        return Status::error(StatusCode::NotFound, none);
    Result<SubscriberRecord> record = readSubscriber(db);
    if (!record)
        return Status::error(record.code(), QStringLiteral("读不出该用户的资料：") + record.message());
    if (record->name.isEmpty()) // the system record
        return Status::error(StatusCode::NotFound, none);
    return record;
}

// The values follow the declaration order of PaymentDesk's members. Clock, prompts and file system
// are held by reference, so they must outlive the desk.
PaymentDesk PaymentDesk::of(const Services &services, const RunSettings &settings)
{
    return {settings.monthlyFee,
            settings.role,
            services.clock,
            services.prompts,
            services.files,
            services.file(files::kPaymentBackupDir),
            services.file(files::kReceiptCounter)};
}

Result<Posting> takePayment(RecordDb &db, const PaymentDesk &desk, PaymentKind kind, const QString &amountText,
                            const PaymentSource &source)
{
    const int household = db.recNo();
    Result<SubscriberRecord> before = currentSubscriber(db);
    if (!before)
        return notTaken(before.status());
    // One reading of the clock serves the fee due, the posting, the backup and the journal, so a
    // payment taken around midnight does not get two dates.
    const QDateTime now = desk.clock.now();
    // Months are counted at the household's own due today.
    const Result<Money> due = householdDue(db, desk.monthlyFee, db.currentOrigin().record, now.date());
    if (!due)
        return notTaken(due.status());
    // A cash payment buys months by dividing by the due, and a due of 0 would buy none. The annual
    // payment sets paid-until to the year's end without using the due, so it is let through.
    if (kind == PaymentKind::Cash && due->isZero())
        return notTaken(Status::error(StatusCode::RefusedInput, freeHouseholdMessage(before->name)));
    Result<Posting> posting = kind == PaymentKind::Cash ? cashPosting(*before, amountText, *due, now, desk.role)
                                                        : annualPosting(*before, amountText, now, desk.role);
    if (!posting)
        return notTaken(posting.status());
    // Asked before the backup and the receipt number; writePosting asks again in its transaction.
    if (Status s = checkPaymentSource(db, source); !s)
        return notTaken(s);
    posting->source = source;
    // A slip of the keyboard (an extra zero) is caught before it reaches the books.
    if (amountNeedsConfirmation(posting->amount, *due)
        && !desk.prompts.question(largeAmountQuestion(posting->amount)))
        return Status::error(StatusCode::RefusedInput, QStringLiteral("缴费没有记账"));

    // Has to come before writePosting: it copies the records from db as they stand, and afterwards
    // it would copy the paid state, leaving nothing to go back to.
    if (Status s = savePaymentBackup(desk.files, desk.backupDir, db, *before, now); !s)
        return notTaken(Status::error(s.code(), QStringLiteral("交费备份无法保存（%1），为免日后无法取消这笔交费，没有记账")
                                                    .arg(s.message())));
    // The backup and the receipt number may move the cursor off the household.
    ReceiptNumbers numbers(desk.files, desk.receiptCounter);
    db.go(household);
    const Result<qint64> receipt = numbers.next(db);
    if (!receipt)
        return notTaken(receipt.status());
    posting->receipt = *receipt;
    db.go(household);
    if (const Result<JournalEntry> written = writePosting(db, *before, *posting, {desk.role, now});
        !written)
        return notTaken(written.status());
    // The journal has the number; the counter outside the pair is a second keeper.
    (void)numbers.issued(posting->receipt);
    return posting;
}

Status recordCollectionVisit(RecordDb &db, const QString &visitDateText, const QDate &today)
{
    // The date is checked first, so a bad date is reported even when no household is selected.
    Result<QString> entry = collectionVisit(visitDateText, today);
    if (!entry)
        return entry.status();
    // Read only to make sure that db is on a usable household; the entry is then appended to the
    // log field without writing this copy back.
    Result<SubscriberRecord> record = currentSubscriber(db);
    if (!record)
        return record.status();
    if (Status s = db.appendMemo(sub::PaymentLog, *entry); !s)
        return Status::error(s.code(), QStringLiteral("催收记录没有写上：") + s.message());
    return {};
}

} // namespace vendrel
