#pragma once
// Entries of the payment log (field 备2): each payment or collection visit appends
// one, starting with CR LF so the log reads as one line per entry.

#include "common/money.h"

#include <QDate>
#include <QString>
#include <optional>

namespace vendrel {

// A cash payment (also a settling batch receipt).
QString cashPaymentEntry(const QDate &day, Money amount, const QString &role);
// A payment of the whole year at once.
QString annualPaymentEntry(const QDate &day, Money amount, const QString &role);
// A payment of paidDay taken back on day (冲正) for reason.
QString reversalEntry(const QDate &day, const QDate &paidDay, Money amount, const QString &reason, const QString &role);
// Staff called at the household on visitDay to ask for payment.
QString collectionVisitEntry(const QDate &visitDay);

// Every payment entry, cash or annual, ends with this before the handler.
inline const QString kPaymentEntryMark = QStringLiteral("元  经办人:");

// A payment as its log entry tells it.
struct LoggedPayment {
    bool annual = false;
    QString amountText;
    QString role;
};
// The last payment entry in log, if any.
std::optional<LoggedPayment> lastLoggedPayment(const QString &log);

} // namespace vendrel
