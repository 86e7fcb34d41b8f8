/*
 * Takes back one payment by booking its opposite. reversePayment checks the role, the reason and
 * the journal entry, puts the cursor on the household and compares its record with what the
 * payment left there. Only then does it build a posting from the current record and hand it to
 * writePosting. Every check here comes before the write, so a refusal changes no data, though the
 * cursor may have moved by then.
 */
#include "billing/reversal.h"

#include "billing/paymentlog.h"
#include "billing/posting.h"
#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"

namespace vendrel {

namespace {

Status refused(const QString &why)
{
    return Status::error(StatusCode::RefusedInput, QStringLiteral("没有冲正：") + why);
}

QString entryName(const JournalEntry &e)
{
    return QStringLiteral("第%1条%2（%3）").arg(e.id).arg(entryKindText(e), dateText(e.time.date()));
}

// Puts db on the payment's household: the record it was written on, or after a
// sort gave the records new ids, the one household of that name and number.
Status goToHousehold(RecordDb &db, const JournalEntry &payment)
{
    const Result<std::vector<int>> found =
        db.findEqual({{sub::Name, payment.name}, {sub::UserNumber, payment.userNumber}});
    if (!found)
        return found.status();
    // A match on the record id wins even when several households share the name and number.
    // currentOrigin speaks of the cursor's record, so go has to come first.
    for (const int position : *found)
        if (db.go(position) && db.currentOrigin().record == payment.household)
            return {};
    if (found->size() == 1 && db.go(found->front()))
        return {};
    return refused(QStringLiteral("找不到%1的用户%2（编号%3）%4")
                       .arg(entryName(payment), payment.name, payment.userNumber,
                            found->empty() ? QStringLiteral("，可能已被删除") : QStringLiteral("：同名同编号的用户不止一户")));
}

// The latest entry after the payment that moved what the reversal would move back.
std::optional<JournalEntry> entryInTheWay(const std::vector<JournalEntry> &later, bool annual)
{
    // Read from the newest back, because reversals have to go in that order: with payments 5, 6
    // and 7 standing, an attempt on 5 names 7.
    for (auto it = later.rbegin(); it != later.rend(); ++it)
        if (it->paidUntilBefore != it->paidUntilAfter || (annual && it->rolloverBefore != it->rolloverAfter))
            return *it;
    return std::nullopt;
}

} // namespace

bool mayReverse(const QString &role)
{
    return role == QStringLiteral("管理员");
}

Result<Reversal> reversePayment(RecordDb &db, qint64 paymentId, const QString &reason, const Actor &actor)
{
    if (!mayReverse(actor.role))
        return refused(kReversalNotAllowed);
    const QString why = reason.trimmed();
    if (why.isEmpty())
        return refused(QStringLiteral("请填写冲正的原因"));
    const Result<JournalEntry> payment = journalEntry(db, paymentId);
    if (!payment)
        return refused(payment.message());
    if (!isPaymentKind(payment->kind))
        return refused(QStringLiteral("%1不是缴费，只有现金缴费、一次缴付和多户结算可以冲正").arg(entryName(*payment)));
    const Result<std::vector<JournalEntry>> takenBack = journalTakingBack(db, paymentId);
    if (!takenBack)
        return takenBack.status();
    // An undo counts here as well as a reversal, so one payment is never moved back twice.
    if (!takenBack->empty())
        return refused(QStringLiteral("%1已被%2撤销过，不能再冲正").arg(entryName(*payment), entryName(takenBack->front())));
    if (Status s = goToHousehold(db, *payment); !s)
        return s;
    const Result<SubscriberRecord> current = readSubscriber(db);
    if (!current)
        return current.status();

    const bool annual = payment->kind == JournalKind::Annual;
    const qint64 household = db.currentOrigin().record;
    Result<std::vector<JournalEntry>> later = journalAfter(db, household, paymentId);
    if (!later)
        return later.status();
    // The dates are compared, not the mere presence of later entries, so a later payment that has
    // itself been reversed does not block this one. The rollover date matters only for an annual
    // payment, the one kind whose reversal puts it back.
    if (current->paidUntil != payment->paidUntilAfter || (annual && current->rollover != payment->rolloverAfter)) {
        const std::optional<JournalEntry> inTheWay = entryInTheWay(*later, annual);
        return refused(inTheWay ? QStringLiteral("在这笔交费之后，%1又改变了该户的收视结止，请先冲正或核对那一笔").arg(entryName(*inTheWay))
                                : QStringLiteral("这笔交费之后该户的收视结止已改为%1（交费后是%2），请核对后再冲正")
                                      .arg(dateText(current->paidUntil), dateText(payment->paidUntilAfter)));
    }
    // A new year since has cleared the total the payment was counted in.
    const bool newYearSince = std::any_of(later->begin(), later->end(),
                                          [](const JournalEntry &e) { return e.kind == JournalKind::NewYearReset; });

    // The posting starts from the current record, so fields not set below, such as the payment
    // date, keep their present values. Amount and months are negative, to cancel the payment's own
    // in the journal.
    Posting posting{.record = *current,
                    .logEntry = reversalEntry(actor.now.date(), payment->time.date(), payment->amount, why, actor.role),
                    .amount = -payment->amount,
                    .kind = JournalKind::Reversal,
                    .months = -payment->months,
                    .reverses = paymentId,
                    .detail = QStringLiteral("冲正%1，原因:%2").arg(entryName(*payment), why),
                    .source = payment->source};
    SubscriberRecord &after = posting.record;
    // Setting the old date outright is sound only because the check above found the date still as
    // the payment left it.
    after.paidUntil = payment->paidUntilBefore;
    if (annual)
        after.rollover = payment->rolloverBefore;
    // Arrears go back by the difference, not to the old value, so charges made since are kept. If
    // the payment took them from 60 to 0 and a rollover then added 20, the result is 20 + (60 - 0)
    // = 80.
    after.arrears = current->arrears + (payment->arrearsBefore - payment->arrearsAfter);
    if (!newYearSince)
        after.yearTotal = current->yearTotal - payment->amount;
    const Result<JournalEntry> written = writePosting(db, *current, posting, actor);
    if (!written)
        return Status::error(written.code(), QStringLiteral("冲正没有成功：") + written.message());
    // The record returned lacks the new payment log line, which writePosting appends to the
    // database and not to the posting's record.
    return Reversal{*written, after, payment->receipt};
}

} // namespace vendrel
