#pragma once
// The payment window's jobs on the current subscriber: a payment (the backup
// first, then the record change with its log entry in one transaction) and a
// collection visit. Each takes the subscriber database positioned on the current
// subscriber (Office::atCurrent). Errors carry the operator's message; nothing is
// written when one is returned.

#include "billing/payment.h"
#include "common/result.h"

namespace vendrel {

class Clock;
class FileSystem;
class Prompts;
struct RunSettings;
struct Services;

// The current subscriber's record, db being on it; the system record, a record
// gone or one that cannot be read are refused with the message.
Result<SubscriberRecord> currentSubscriber(const RecordDb &db);

// What taking a payment, or undoing one, needs beside the household: the run's
// fee and operator, the clock, the operator to ask, and the files of the payment
// backups and the receipt numbers.
struct PaymentDesk {
    Money monthlyFee;
    QString role;
    Clock &clock;
    Prompts &prompts;
    FileSystem &files;
    QString backupDir;      // 交费备份
    QString receiptCounter; // sjhm.txt

    static PaymentDesk of(const Services &services, const RunSettings &settings);
};

enum class PaymentKind { Cash, Annual };

// The question before an amount of more than two years of monthly fees is taken.
QString largeAmountQuestion(Money amount);

// The payment of amountText, its money come as source says: a source the
// books refuse (no reference, one booked already) is refused first; an amount
// above two years of monthly fees is asked about; then the payment backup is
// saved (a payment that could not be undone is not taken), then the posting is
// written. A refused question takes nothing and gives an error whose message
// need not be shown.
Result<Posting> takePayment(RecordDb &db, const PaymentDesk &desk, PaymentKind kind, const QString &amountText,
                            const PaymentSource &source = {});

// Appends the collection visit on the date typed to the current subscriber's log.
Status recordCollectionVisit(RecordDb &db, const QString &visitDateText, const QDate &today);

} // namespace vendrel
