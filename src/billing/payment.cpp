/*
 * Works out what a payment does to a subscriber record, without writing anything. cashPosting and
 * annualPosting both pass the typed text through amountOf, then copy the record, change the copy
 * and return it in a Posting with its log entry. collectionVisit checks a typed date and gives
 * only a log entry. Bad input comes back as a refusal whose text can be shown to the operator.
 */
#include "billing/payment.h"

#include "billing/months.h"
#include "billing/paymentlog.h"
#include "common/daterange.h"
#include "common/textconv.h"

#include <algorithm>

namespace vendrel {

QStringList cashAmountTexts(Money monthlyFee)
{
    QStringList texts;
    for (int months = 1; months <= kCashAmountCount; ++months)
        texts << moneyText(monthlyFee * months);
    return texts;
}

QString amountRefusedMessage(const QString &amountText)
{
    return QStringLiteral("“缴费”框中的“%1”不是金额，没有记账。请填写数字，如 120 或 60.5").arg(amountText);
}

QString amountNotPositiveMessage(const QString &amountText)
{
    return QStringLiteral("“缴费”框中的金额“%1”不大于0，没有记账。收错的款请用“取消交费”撤销").arg(amountText.trimmed());
}

bool amountNeedsConfirmation(Money amount, Money monthlyFee)
{
    // Exactly 24 fees pass without a question: at a fee of 7.2, 172.8 is taken and 172.9 asks.
    // With a fee of 0, any amount above 0 asks.
    return amount > monthlyFee * 24;
}

namespace {

const QString kAmountBox = QStringLiteral("缴费");

Result<Money> amountOf(const QString &amountText)
{
    Money amount;
    // A text that is no number gets its own message with examples; the other problems use the
    // shared wording with the box's name.
    switch (const AmountProblem problem = parseMoney(amountText, amount)) {
    case AmountProblem::None:
        break;
    case AmountProblem::NotANumber:
        return Status::error(StatusCode::RefusedInput, amountRefusedMessage(amountText));
    default:
        return Status::error(StatusCode::RefusedInput,
                             amountProblemText(problem, kAmountBox, amountText) + QStringLiteral("，没有记账"));
    }
    // parseMoney's success says nothing about the sign, so zero and negative amounts are turned
    // away here, for both kinds of payment.
    if (amount <= Money())
        return Status::error(StatusCode::RefusedInput, amountNotPositiveMessage(amountText));
    return amount;
}

} // namespace

Result<Posting> cashPosting(const SubscriberRecord &before, const QString &amountText, Money monthlyFee,
                            const QDateTime &now, const QString &role)
{
    const Result<Money> amount = amountOf(amountText);
    if (!amount)
        return amount.status();
    // The record starts as a copy of before, so fields not set below keep their values.
    Posting posting{.record = before,
                    .logEntry = cashPaymentEntry(now.date(), *amount, role),
                    .amount = *amount,
                    .kind = JournalKind::Cash,
                    .months = monthsPaidFor(*amount, monthlyFee)};
    SubscriberRecord &after = posting.record;
    after.paidUntil = movedByMonths(before.paidUntil, posting.months);
    // The full amount comes off, including the part too small for another month: 25 at a fee of
    // 7.2 pays 3 months, yet arrears of 30 fall to 5. Nothing stops at 0, so paying more than is
    // owed leaves negative arrears.
    after.arrears = before.arrears - *amount;
    after.yearTotal = before.yearTotal + *amount;
    after.paymentDate = now;
    after.handler = role;
    return posting;
}

Result<Posting> annualPosting(const SubscriberRecord &before, const QString &amountText, const QDateTime &now,
                              const QString &role)
{
    const Result<Money> amount = amountOf(amountText);
    if (!amount)
        return amount.status();
    const QDateTime yearEnd(QDate(now.date().year(), 12, 31), QTime(0, 0));
    Posting posting{.record = before,
                    .logEntry = annualPaymentEntry(now.date(), *amount, role),
                    .amount = *amount,
                    .kind = JournalKind::Annual};
    SubscriberRecord &after = posting.record;
    after.paidUntil = yearEnd;
    // Counts calendar months from the old paid-until and ignores the day: from March to December
    // of one year is 9. A date in February of the next year would give -2, which becomes 0. With
    // an empty date there is nothing to count from, and months keeps its default.
    if (!isEmptyDate(before.paidUntil))
        posting.months = std::max(0, 12 * (yearEnd.date().year() - before.paidUntil.date().year())
                                         + yearEnd.date().month() - before.paidUntil.date().month());
    after.rollover = yearEnd;
    after.arrears = Money();
    after.yearTotal = before.yearTotal + *amount;
    after.paymentDate = now;
    after.handler = role;
    return posting;
}

Result<QString> collectionVisit(const QString &visitDateText, const QDate &today)
{
    // A parsed result can still be the empty date, so that is refused as well as a text that does
    // not parse.
    const std::optional<QDateTime> day = parseDate(visitDateText);
    if (!day || isEmptyDate(*day))
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("“催收日期”框中的“%1”不是日期，没有记录。请按20020101格式填写")
                                 .arg(visitDateText));
    // A real date outside the accepted range gets a message of its own, built from the same today
    // as the test.
    if (!isTypedDateInRange(*day, today))
        return Status::error(StatusCode::RefusedInput, typedDateOutOfRangeMessage(QStringLiteral("催收日期"), today));
    return collectionVisitEntry(day->date());
}

} // namespace vendrel
