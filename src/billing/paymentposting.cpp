#include "billing/paymentposting.h"

#include "billing/moneytext.h"
#include "billing/paymentbackup.h"
#include "billing/posting.h"
#include "billing/receiptnumbers.h"
#include "session/office.h"
#include "session/services.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"

namespace vendrel {

namespace {

Status notTaken(const Status &why)
{
    return Status::error(why.code(), QStringLiteral("缴费未成功：") + why.message());
}

} // namespace

QString largeAmountQuestion(Money amount)
{
    return QStringLiteral("这笔缴费是 %1 元（%2），超过两年的月租。确实收这么多吗？")
        .arg(moneyText(amount), capitalMoneyText(amount));
}

Result<SubscriberRecord> currentSubscriber(Office &office)
{
    RecordDb &db = office.atCurrent();
    if (office.currentRecord() < Office::kFirstSubscriber || db.atEnd())
        return Status::error(StatusCode::NotFound, QStringLiteral("请先选定一个用户"));
    Result<SubscriberRecord> record = readSubscriber(db);
    if (!record)
        return Status::error(record.code(), QStringLiteral("读不出该用户的资料：") + record.message());
    if (record->name.isEmpty())
        return Status::error(StatusCode::NotFound, QStringLiteral("请先选定一个用户"));
    return record;
}

Result<Posting> takePayment(const Services &services, Office &office, PaymentKind kind, const QString &amountText)
{
    Result<SubscriberRecord> before = currentSubscriber(office);
    if (!before)
        return notTaken(before.status());
    const QDateTime now = services.clock.now();
    const RunSettings &settings = office.settings();
    Result<Posting> posting = kind == PaymentKind::Cash
                                  ? cashPosting(*before, amountText, settings.monthlyFee, now, settings.role)
                                  : annualPosting(*before, amountText, now, settings.role);
    if (!posting)
        return notTaken(posting.status());
    // A slip of the keyboard (an extra zero) is caught before it reaches the books.
    if (amountNeedsConfirmation(posting->amount, settings.monthlyFee)
        && !services.prompts.question(largeAmountQuestion(posting->amount)))
        return Status::error(StatusCode::RefusedInput, QStringLiteral("缴费没有记账"));

    if (Status s = savePaymentBackup(services.files, services.file(files::kPaymentBackupDir), office.subscribers(),
                                     *before, now);
        !s)
        return notTaken(Status::error(s.code(), QStringLiteral("交费备份无法保存（%1），为免日后无法取消这笔交费，没有记账")
                                                    .arg(s.message())));
    ReceiptNumbers numbers(services.files, services.file(files::kReceiptCounter));
    const Result<qint64> receipt = numbers.next(office.atCurrent());
    if (!receipt)
        return notTaken(receipt.status());
    posting->receipt = *receipt;
    if (const Result<JournalEntry> written = writePosting(office.atCurrent(), *before, *posting, {settings.role, now});
        !written)
        return notTaken(written.status());
    // The journal has the number; the counter outside the pair is a second keeper.
    (void)numbers.issued(posting->receipt);
    return posting;
}

Status recordCollectionVisit(Office &office, const QString &visitDateText, const QDate &today)
{
    Result<QString> entry = collectionVisit(visitDateText, today);
    if (!entry)
        return entry.status();
    Result<SubscriberRecord> record = currentSubscriber(office);
    if (!record)
        return record.status();
    if (Status s = office.atCurrent().appendMemo(sub::PaymentLog, *entry); !s)
        return Status::error(s.code(), QStringLiteral("催收记录没有写上：") + s.message());
    return {};
}

} // namespace vendrel
