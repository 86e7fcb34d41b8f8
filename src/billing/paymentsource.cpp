/*
 * Decides whether money that did not come as cash may be booked, and changes the list of payment
 * methods. checkPaymentSource looks up the method, checks the form of the reference and asks
 * standingBooking whether an earlier payment already uses it. changePayMethod puts a change and
 * its journal entry into one transaction. The last two functions shorten a reference for display.
 */
#include "billing/paymentsource.h"

#include "common/textconv.h"
#include "storage/recorddb.h"

#include <algorithm>

namespace vendrel {

// Gives the first payment with this method and reference that no later entry has taken back. If
// one was booked, taken back and booked again, the first is skipped and the second returned. An
// empty optional means the reference is free, whereas an error means the journal could not be read
// and must not be taken for "free".
Result<std::optional<JournalEntry>> standingBooking(const RecordDb &db, const QString &method, const QString &reference)
{
    const Result<std::vector<qint64>> entries = entriesWithReference(db, method, reference);
    if (!entries)
        return entries.status();
    for (const qint64 id : *entries) {
        const Result<JournalEntry> entry = journalEntry(db, id);
        if (!entry)
            return entry.status();
        if (!isPaymentKind(entry->kind))
            continue;
        const Result<std::vector<JournalEntry>> takenBack = journalTakingBack(db, id);
        if (!takenBack)
            return takenBack.status();
        // A payment taken back releases its reference, so the same money can be booked again, for
        // instance to the right household.
        if (takenBack->empty())
            return std::optional<JournalEntry>(*entry);
    }
    return std::optional<JournalEntry>();
}

QString referenceBookedMessage(const PaymentSource &source, const JournalEntry &first)
{
    return QStringLiteral("%1交易单号“%2”已经记过账：%3（用户编号%4）%5，收据号%6。同一笔款不能记两次")
        .arg(source.method, source.reference, first.name, first.userNumber, dateText(first.time.date()))
        .arg(first.receipt);
}

Status checkPaymentSource(const RecordDb &db, const PaymentSource &source)
{
    // Cash needs neither a listed method nor a reference, so none of the checks below apply.
    if (source.isCash())
        return {};
    const Result<std::vector<PayMethod>> methods = readPayMethods(db);
    if (!methods)
        return methods.status();
    const auto method = std::find_if(methods->begin(), methods->end(),
                                     [&](const PayMethod &m) { return m.name == source.method; });
    if (method == methods->end())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("没有收款方式“%1”").arg(source.method));
    if (method->retired)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("收款方式“%1”已停用").arg(source.method));
    // A reference of blanks only is caught here and reported as missing, not as one with spaces
    // around it.
    if (source.reference.trimmed().isEmpty())
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("用%1收款要填写交易单号（付款凭证上的单号）").arg(source.method));
    // Outer spaces are refused, not trimmed: takePayment stores its own copy of source, so a
    // correction made here would not reach the posting.
    if (source.reference != source.reference.trimmed() || source.reference.size() > kMaxReferenceLength)
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("交易单号前后不能有空格，最多%1个字符").arg(kMaxReferenceLength));
    const Result<std::optional<JournalEntry>> first = standingBooking(db, source.method, source.reference);
    if (!first)
        return first.status();
    // The outer test asks whether a booking was found; the second dereference is the entry itself.
    if (*first)
        return Status::error(StatusCode::RefusedInput, referenceBookedMessage(source, **first));
    return {};
}

bool mayChangePayMethods(const QString &role)
{
    return role == QStringLiteral("管理员");
}

Status changePayMethod(RecordDb &db, MethodChange change, const QString &name, const Actor &actor)
{
    if (!mayChangePayMethods(actor.role))
        return Status::error(StatusCode::RefusedInput, kPayMethodsNotAllowed);
    RecordDb::Transaction transaction(db);
    if (!transaction.status())
        return transaction.status();
    // The trimmed name goes both to the change and to its journal entry, so the two agree.
    const QString trimmed = name.trimmed();
    Status done;
    QString detail;
    switch (change) {
    case MethodChange::Add:
        done = addPayMethod(db, trimmed);
        detail = QStringLiteral("新增收款方式:%1");
        break;
    case MethodChange::Retire:
        done = setPayMethodRetired(db, trimmed, true);
        detail = QStringLiteral("停用收款方式:%1");
        break;
    case MethodChange::BringBack:
        done = setPayMethodRetired(db, trimmed, false);
        detail = QStringLiteral("启用收款方式:%1");
        break;
    case MethodChange::Delete:
        done = deletePayMethod(db, trimmed);
        detail = QStringLiteral("删除收款方式:%1");
        break;
    }
    // Returning here skips the journal entry as well as the commit.
    if (!done)
        return done;
    // Recorded inside the transaction, so a change whose entry cannot be written is not committed
    // either.
    if (Status s = recordAction(db, JournalKind::PayMethods, actor, detail.arg(trimmed)); !s)
        return s;
    return transaction.commit();
}

// A reference of six characters or fewer comes back whole.
QString referenceTail(const QString &reference)
{
    return reference.right(6);
}

QString sourceText(const PaymentSource &source)
{
    if (source.reference.isEmpty())
        return source.method;
    // The ellipsis appears only when something was cut: "2009052017" becomes "…052017", while
    // "052017" stays as it is.
    const QString tail = referenceTail(source.reference);
    return source.method + QLatin1Char(' ') + (tail.size() < source.reference.size() ? QStringLiteral("…") + tail : tail);
}

} // namespace vendrel
