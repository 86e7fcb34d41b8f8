/*
 * Builds receipt records for the four variants and writes one onto the 6 by 4 grid. The four
 * factory functions differ in which amount and which paid-until date they take from the subscriber
 * record; the number and the payment method start empty and are filled in afterwards by the caller
 * or by noteSource. layOutReceipt then turns the finished record into merges, heights and cell
 * texts, so everything to be printed must be set before it runs.
 */
#include "printing/receipt.h"

#include "billing/paymentsource.h"
#include "billing/settlement.h"
#include "common/textconv.h"
#include "billing/moneytext.h"
#include "printing/printgrid.h"
#include "storage/subscriber.h"

namespace vendrel {

namespace {

constexpr int kCentred = 5;

} // namespace

Receipt paymentReceipt(const SubscriberRecord &record, Money amount, const QDate &today)
{
    return {ReceiptVariant::Payment, record.name, record.address, amount, record.paidUntil, today};
}

// The record must still be unsettled here: the arrears are its amount, and settledPaidUntil works
// out the date they reach from the same record.
Receipt batchReceipt(const SubscriberRecord &record, Money monthlyFee, const QDate &today)
{
    return {ReceiptVariant::Batch, record.name, record.address, record.arrears,
            settledPaidUntil(record, monthlyFee), today};
}

Receipt reprintReceipt(const SubscriberRecord &record, const QDate &today)
{
    return {ReceiptVariant::Reprint, record.name, record.address, record.yearTotal, record.paidUntil, today};
}

// The amount is taken as given; the caller supplies the minus sign.
Receipt reversalSlip(const SubscriberRecord &record, Money amount, const QDate &today)
{
    return {ReceiptVariant::Reversal, record.name, record.address, amount, record.paidUntil, today};
}

// Both fields are set in either case, so a receipt that carried another source before loses it
// when the payment was cash.
void noteSource(Receipt &receipt, const PaymentSource &source)
{
    receipt.method = source.isCash() ? QString() : source.method;
    receipt.referenceTail = source.isCash() ? QString() : referenceTail(source.reference);
}

// Eight digits is a minimum width: 123 gives No.00000123 and a longer number is printed whole.
// Without a number the text is empty even for a reprint, so the mark never stands alone.
QString receiptNumberText(qint64 number, bool reprint)
{
    if (number <= 0)
        return {};
    return QStringLiteral("No.%1").arg(number, 8, 10, QLatin1Char('0')) + (reprint ? QStringLiteral(" 补打") : QString());
}

void layOutReceipt(PrintGrid &grid, const Receipt &receipt)
{
    grid.mergeBlock(3, 3, 1, 2);
    grid.mergeBlock(1, 2, 1, 2);
    grid.mergeBlock(2, 1, 1, 4);
    grid.setBlockAttribute(1, 1, 6, 4, kCentred);
    // Row 1 is the base and keeps its height, so laying out receipt after receipt on the same grid
    // does not make the rows grow. The product is cut to a whole number: 24 gives 28.
    grid.setRowHeights(2, 6, int(grid.rowHeight(1) * 1.2));

    grid.setCellText(1, 2, QStringLiteral(" 收         据"));
    // Written every time, so no number or mark is left over from an earlier receipt.
    // The number takes the row under the heading, which the layout leaves empty.
    grid.setCellText(2, 1, receiptNumberText(receipt.number, receipt.variant == ReceiptVariant::Reprint));
    grid.setCellText(1, 1, receipt.variant == ReceiptVariant::Reversal ? QStringLiteral("冲正") : QString());
    grid.setCellText(3, 1, QStringLiteral("    收到"));
    grid.setCellText(3, 2, receipt.name);
    grid.setCellText(3, 3, QStringLiteral("用户地址  ") + receipt.address);

    const QString amount = capitalMoneyText(receipt.amount);
    // A reprint's longer label and its amount share one cell across all four columns; the other
    // variants keep the label in column 1 and merge columns 2 to 4 for the amount.
    if (receipt.variant == ReceiptVariant::Reprint) {
        grid.mergeBlock(4, 1, 1, 4);
        grid.setCellText(4, 1, QStringLiteral("累计人民币大写：   ") + amount);
    } else {
        grid.setCellText(4, 1, QStringLiteral("人民币大写"));
        grid.mergeBlock(4, 2, 1, 3);
        grid.setCellText(4, 2, amount);
    }

    grid.mergeBlock(5, 1, 1, 4);
    grid.setCellText(5, 1, QStringLiteral(" 收视费缴至") + dateText(receipt.paidUntil));
    grid.mergeBlock(6, 3, 1, 2);
    grid.setCellText(6, 3, dateText(receipt.issued));
    // Written every time, like the number: a cash receipt leaves them empty.
    grid.setCellText(6, 1, receipt.method);
    grid.setCellText(6, 2, receipt.referenceTail);
}

} // namespace vendrel
