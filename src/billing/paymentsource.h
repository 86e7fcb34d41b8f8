#pragma once
// The rules of how money came: a payment by any method but cash carries the
// provider's reference (交易单号), and one transfer is booked once. A payment
// taken back by an undo or a reversal frees its reference, so that a transfer
// booked to the wrong household can be booked to the right one; the journal
// keeps both bookings.

#include "billing/journal.h"
#include "common/result.h"
#include "storage/paymethods.h"

#include <QString>
#include <optional>

namespace vendrel {

class RecordDb;

// The payment entry (cash, annual, settlement) that stands with the method and
// reference: booked and not taken back; none when there is none.
Result<std::optional<JournalEntry>> standingBooking(const RecordDb &db, const QString &method, const QString &reference);

// Whether a payment of source may be booked: cash needs nothing; any other
// method must be one the office takes and not retired, with a reference that no
// standing payment holds (the refusal names the household, the date and the
// receipt number of that payment).
Status checkPaymentSource(const RecordDb &db, const PaymentSource &source);

// The refusal of a reference that first, a standing payment, holds.
QString referenceBookedMessage(const PaymentSource &source, const JournalEntry &first);

// The administrator's changes to the methods, each with its journal entry in
// one transaction.
enum class MethodChange { Add, Retire, BringBack, Delete };
Status changePayMethod(RecordDb &db, MethodChange change, const QString &name, const Actor &actor);
// Only the administrator changes the methods.
bool mayChangePayMethods(const QString &role);
inline const QString kPayMethodsNotAllowed = QStringLiteral("只有管理员可以设置收款方式");

// The last six characters of a reference, as receipts print them.
QString referenceTail(const QString &reference);

// "微信 …123456": the method, with the reference's tail when there is one.
QString sourceText(const PaymentSource &source);

} // namespace vendrel
