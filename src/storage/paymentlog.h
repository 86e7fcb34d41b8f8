#pragma once
// Entries of the payment log (field 备2): each payment or collection visit appends
// one, starting with CR LF so the log reads as one line per entry.

#include <QDate>
#include <QString>

namespace vendrel {

// A cash payment (also a settling batch receipt): amountText as shown to the operator.
QString cashPaymentEntry(const QDate &day, const QString &amountText, const QString &role);
// A payment of the whole year at once.
QString annualPaymentEntry(const QDate &day, const QString &amountText, const QString &role);
// Staff called at the household on visitDay to ask for payment.
QString collectionVisitEntry(const QDate &visitDay);

} // namespace vendrel
