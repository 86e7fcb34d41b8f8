#pragma once
// How money came, beside the journal in the main file of the subscriber pair:
// the payment methods the office takes, the method and reference of every
// journal entry of money that did not come as cash, and the totals of providers'
// statements by day and method. Rows carry check values, proved on every read.
// A pair without the tables knows the built-in methods only, and all its money
// came as cash. The tables travel with the journal (copyJournalTo, keepJournalIn).

#include "common/money.h"
#include "common/result.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vendrel {

class RecordDb;

// The built-in methods, cash first: the default of every payment.
inline const QString kCashMethod = QStringLiteral("现金");
const QStringList &builtInPayMethods();

struct PayMethod {
    QString name;
    bool retired = false; // no longer offered for new payments; its payments stay
    bool builtIn = false;
    bool operator==(const PayMethod &) const = default;
};

// The longest method name, in characters.
inline constexpr int kMaxMethodNameLength = 12;

// The methods, the built-in ones first, then those added, in the order added.
Result<std::vector<PayMethod>> readPayMethods(const RecordDb &db);
// The writes join the caller's transaction (else each is one of its own).
// A new method; a blank name, one too long, or one taken is refused.
Status addPayMethod(RecordDb &db, const QString &name);
// Retires a method or brings it back; cash is never retired.
Status setPayMethodRetired(RecordDb &db, const QString &name, bool retired);
// Deletes an added method that no journal entry uses; one in use is refused
// (retire it instead), and so is a built-in one.
Status deletePayMethod(RecordDb &db, const QString &name);
// Whether any journal entry names the method.
Result<bool> payMethodInUse(const RecordDb &db, const QString &name);

// How the money of one journal entry came. A cash entry has no row.
struct PaymentSource {
    QString method = kCashMethod;
    QString reference; // the provider's transaction number (交易单号); empty for cash
    QDateTime paidAt;  // when the payer paid, as the provider says; invalid: when booked
    bool isCash() const { return method == kCashMethod; }
    bool operator==(const PaymentSource &) const = default;
};

// The longest reference kept.
inline constexpr int kMaxReferenceLength = 64;

// Writes the source of the journal entry entry, in the caller's transaction.
// Nothing is written for cash without a reference.
Status writePaymentSource(RecordDb &db, qint64 entry, const PaymentSource &source);
// The journal entries (payments, undos, reversals) booked with the method and
// reference, in order.
Result<std::vector<qint64>> entriesWithReference(const RecordDb &db, const QString &method, const QString &reference);
// Every (method, reference) pair the journal holds, for matching a whole
// statement at once.
Result<std::set<std::pair<QString, QString>>> bookedReferences(const RecordDb &db);

// A provider's statement total of one day and method (an imported statement
// notes it; the day's closing offers it as the statement amount).
Status setStatementTotal(RecordDb &db, const QDate &day, const QString &method, Money total);
// The day's statement totals by method; empty when none was noted.
Result<std::map<QString, Money>> statementTotals(const RecordDb &db, const QDate &day);

} // namespace vendrel
