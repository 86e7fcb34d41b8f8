#pragma once
// The receipt laid out on the main window's receipt grid (6 rows by 4 columns):
// heading, the household's name and address, an amount in capitals, the date the
// viewing is paid up to and the day of issue. The receipt number sits in the
// empty row under the heading; a reversal's mark in the top left cell; how the
// money came, when not as cash, in the bottom row's free cells.

#include "common/money.h"
#include "storage/paymethods.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vendrel {

class PrintGrid;
struct SubscriberRecord;

// The receipt grid's size.
inline constexpr int kReceiptRows = 6;
inline constexpr int kReceiptColumns = 4;

enum class ReceiptVariant {
    Payment, // after a cash or annual payment: the amount just paid
    Batch,   // 多户: the arrears, paid-until moved by the months they pay for
    Reprint, // 一户: the total paid this year, paid-until as stored
    Reversal, // a slip for a payment taken back: the amount negative
};

struct Receipt {
    ReceiptVariant variant = ReceiptVariant::Payment;
    QString name;
    QString address;
    Money amount;
    QDateTime paidUntil;
    QDate issued;
    // The receipt's number, 0: none (a batch that settles nothing). A reprint
    // shows the number of the household's last receipt, marked 补打.
    qint64 number = 0;
    // Empty for cash: a method's name, and the last characters of its reference.
    QString method;
    QString referenceTail;
};

// The receipt of record after a payment of amount (record as updated by it).
Receipt paymentReceipt(const SubscriberRecord &record, Money amount, const QDate &today);
// The batch receipt of record: its arrears, and the paid-until date they reach.
Receipt batchReceipt(const SubscriberRecord &record, Money monthlyFee, const QDate &today);
// The reprint of record: this year's total and the stored paid-until date.
Receipt reprintReceipt(const SubscriberRecord &record, const QDate &today);
// The slip of a reversal: the negative amount, paid-until as the reversal left it.
Receipt reversalSlip(const SubscriberRecord &record, Money amount, const QDate &today);

// Notes how the money came on receipt (nothing for cash).
void noteSource(Receipt &receipt, const PaymentSource &source);

// How a receipt number is printed: "No.00000123", a reprint's with " 补打".
QString receiptNumberText(qint64 number, bool reprint);

// Writes the receipt on grid: merges, alignment and row heights first, then the
// cells. Cells a receipt does not write keep what an earlier one left there.
void layOutReceipt(PrintGrid &grid, const Receipt &receipt);

} // namespace vendrel
