#pragma once
// The receipt laid out on the main window's receipt grid (6 rows by 4 columns):
// heading, the household's name and address, an amount in capitals, the date the
// viewing is paid up to and the day of issue.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vendrel {

class PrintGrid;
struct SubscriberRecord;

enum class ReceiptVariant {
    Payment, // after a cash or annual payment: the amount just paid
    Batch,   // 多户: the arrears, paid-until moved by the months they pay for
    Reprint, // 一户: the total paid this year, paid-until as stored
};

struct Receipt {
    ReceiptVariant variant = ReceiptVariant::Payment;
    QString name;
    QString address;
    double amount = 0;
    QDateTime paidUntil;
    QDate issued;
};

// The receipt of record after a payment of amount (record as updated by it).
Receipt paymentReceipt(const SubscriberRecord &record, double amount, const QDate &today);
// The batch receipt of record: its arrears, and the paid-until date they reach.
Receipt batchReceipt(const SubscriberRecord &record, double monthlyFee, const QDate &today);
// The reprint of record: this year's total and the stored paid-until date.
Receipt reprintReceipt(const SubscriberRecord &record, const QDate &today);

// Writes the receipt on grid: merges, alignment and row heights first, then the
// cells. Cells a receipt does not write keep what an earlier one left there.
void layOutReceipt(PrintGrid &grid, const Receipt &receipt);

// Whole months that amount pays at monthlyFee, cut toward zero (negative for a
// negative amount). A quotient within a rounding error of a whole number counts as
// that number, so 21.6 at a fee of 7.2 is 3 months, not 2.
int monthsPaidFor(double amount, double monthlyFee);
// paidUntil moved by whole calendar months, keeping the day where the month has
// it (31 January + 1 month is the last day of February).
QDateTime movedByMonths(const QDateTime &paidUntil, int months);

} // namespace vendrel
