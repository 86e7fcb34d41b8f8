#include "billing/payment.h"

#include "common/textconv.h"
#include "printing/receipt.h"
#include "storage/layouts.h"
#include "storage/paymentlog.h"

namespace vendrel {

QStringList cashAmountTexts(double monthlyFee)
{
    // The fee as the operator set it (7.2), not its single-float value (7.1999998...),
    // so that three months show as 21.6 rather than 21.599998.
    const double fee = toNumber(numberText(monthlyFee));
    QStringList texts;
    for (int months = 1; months <= kCashAmountCount; ++months) {
        QString text = QString::number(months * fee, 'g', 15);
        // Should the short form not divide back, all the digits of the product.
        if (monthsPaidFor(toNumber(text), monthlyFee) != months)
            text = QString::number(months * monthlyFee, 'g', 17);
        texts << text;
    }
    return texts;
}

QString amountRefusedMessage(const QString &amountText)
{
    return QStringLiteral("“缴费”框中的“%1”不是金额，没有记账。请填写数字，如 120 或 60.5").arg(amountText);
}

namespace {

Result<double> amountOf(const QString &amountText)
{
    const std::optional<double> amount = parseNumber(amountText);
    if (!amount || amountText.trimmed().isEmpty())
        return Status::error(StatusCode::RefusedInput, amountRefusedMessage(amountText));
    return *amount;
}

} // namespace

Result<Posting> cashPosting(const SubscriberRecord &before, const QString &amountText, double monthlyFee,
                            const QDateTime &now, const QString &role)
{
    const Result<double> amount = amountOf(amountText);
    if (!amount)
        return amount.status();
    Posting posting{before, cashPaymentEntry(now.date(), amountText, role), *amount};
    SubscriberRecord &after = posting.record;
    after.paidUntil = movedByMonths(before.paidUntil, monthsPaidFor(*amount, monthlyFee));
    after.arrears = before.arrears - *amount;
    after.yearTotal = before.yearTotal + *amount;
    after.paymentDate = now;
    after.handler = role;
    return posting;
}

Result<Posting> annualPosting(const SubscriberRecord &before, const QString &amountText, const QDateTime &now,
                              const QString &role)
{
    const Result<double> amount = amountOf(amountText);
    if (!amount)
        return amount.status();
    const QDateTime yearEnd(QDate(now.date().year(), 12, 31), QTime(0, 0));
    Posting posting{before, annualPaymentEntry(now.date(), amountText, role), *amount};
    SubscriberRecord &after = posting.record;
    after.paidUntil = yearEnd;
    after.rollover = yearEnd;
    after.arrears = 0;
    after.yearTotal = before.yearTotal + *amount;
    after.paymentDate = now;
    after.handler = role;
    return posting;
}

Result<QString> collectionVisit(const QString &visitDateText)
{
    const std::optional<QDateTime> day = parseDate(visitDateText);
    if (!day || isEmptyDate(*day))
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("“催收日期”框中的“%1”不是日期，没有记录。请按20020101格式填写")
                                 .arg(visitDateText));
    return collectionVisitEntry(day->date());
}

Status applyPosting(RecordDb &db, const SubscriberRecord &before, const Posting &posting)
{
    RecordDb::Transaction transaction(db);
    if (!transaction.status())
        return transaction.status();
    if (Status s = db.modify(changedSubscriberValues(before, posting.record)); !s)
        return s;
    if (Status s = db.appendMemo(sub::PaymentLog, posting.logEntry); !s)
        return s;
    return transaction.commit();
}

} // namespace vendrel
