/*
 * Reads four provider layouts into payments and rows set apart. Each reader looks up its columns
 * by caption once, then walks the rows below the header; the two Alipay ones share readAlipayRows,
 * which filters out blank and '#' lines before it calls back. A payment needs a time, a reference
 * and an amount that the Reader could read, while what a row set apart needs differs between the
 * layouts.
 */
#include "statements/providerbills.h"

namespace vendrel::statementrows {

namespace {

// Rows of an Alipay bill: '#' lines around the list, the totals after it.
template <typename Visit>
void readAlipayRows(Reader &reader, qsizetype header, Visit visit)
{
    for (qsizetype r = header + 1; r < reader.rows(); ++r) {
        const Row row = reader.row(r);
        if (row.isBlank())
            continue;
        // Of the '#' lines, those with 合计 are reported as summaries and the others are dropped.
        if (row.at(0).startsWith(u'#')) {
            if (row.at(0).contains(QStringLiteral("合计")))
                reader.summary(row);
            continue;
        }
        visit(row);
    }
}

} // namespace

// 微信支付 商户平台 交易账单: every cell after a backtick, a summary header and row at the end.
void readWechatMerchant(Reader &reader, qsizetype header, const Columns &c)
{
    const int time = c.find({u"交易时间"});
    const int reference = c.find({u"微信订单号"});
    const int payer = c.find({u"用户标识"});
    const int state = c.find({u"交易状态"});
    const int amount = c.find({u"应结订单金额", u"总金额"});
    const int goods = c.find({u"商品名称"});
    const int attach = c.find({u"商户数据包"});
    const int refund = c.find({u"退款金额"});
    const int refundReference = c.find({u"微信退款单号"});
    for (qsizetype r = header + 1; r < reader.rows(); ++r) {
        const Row row = reader.row(r);
        if (row.isBlank())
            continue;
        // The summary is a caption row and a row of figures. ++r takes the second one here, so
        // that the loop doesn't read it as a payment; the file may also end right after the
        // captions.
        if (row.at(0).startsWith(QStringLiteral("总交易单数"))) {
            reader.summary(row);
            if (r + 1 < reader.rows())
                reader.summary(reader.row(++r));
            continue;
        }
        const std::optional<QDateTime> at = reader.providerTime(row, time);
        const std::optional<QString> ref = reader.reference(row, reference);
        const QString status = row.at(state);
        const QString words = joined(row.at(goods), row.at(attach));
        if (status == QStringLiteral("SUCCESS")) {
            const std::optional<Money> money = reader.paymentAmount(row, amount);
            if (at && ref && money)
                reader.payment({row.line, *at, *money, *ref, row.at(payer), words, {}});
        } else {
            const std::optional<Money> money = reader.signedAmount(row, refund);
            // A state other than REFUND and REVOKED goes into the note as the bill writes it.
            const QString note = status == QStringLiteral("REFUND")    ? QStringLiteral("退款")
                                 : status == QStringLiteral("REVOKED") ? QStringLiteral("撤销")
                                                                      : status;
            // The sign is turned, so a refund of 30.00 is set apart as -30.00. The refund's own
            // number is preferred, then the payment's; with neither, the reference is empty and
            // the row is still set apart.
            if (at && money)
                reader.apart({row.line, *at, -*money, row.at(refundReference).isEmpty() ? ref.value_or(QString())
                                                                                       : row.at(refundReference),
                              row.at(payer), words, note});
        }
    }
}

// 微信支付账单明细 (a 收款码 account): sixteen lines before the header, 收/支 per row.
void readWechatApp(Reader &reader, qsizetype header, const Columns &c)
{
    const int time = c.find({u"交易时间"});
    const int kind = c.find({u"交易类型"});
    const int payer = c.find({u"交易对方"});
    const int goods = c.find({u"商品"});
    const int inOut = c.find({u"收/支"});
    const int amount = c.find({u"金额"});
    const int state = c.find({u"当前状态"});
    const int reference = c.find({u"交易单号"});
    const int remark = c.find({u"备注"});
    for (qsizetype r = header + 1; r < reader.rows(); ++r) {
        const Row row = reader.row(r);
        if (row.isBlank())
            continue;
        const std::optional<QDateTime> at = reader.providerTime(row, time);
        const std::optional<QString> ref = reader.reference(row, reference);
        const std::optional<Money> money = reader.signedAmount(row, amount);
        // The payer's note is glued after the office's own words for the code.
        QString words = row.at(goods);
        // For "收款方备注:二维码收款付款方留言:1024" this leaves 1024, which the household match can look up.
        words.remove(QStringLiteral("收款方备注:二维码收款"));
        words.remove(QStringLiteral("付款方留言:"));
        words = joined(words.trimmed(), row.at(remark));
        const QString status = row.at(state);
        // 退 anywhere in the state sets the row apart, so income with a refund against it isn't
        // booked as a payment.
        const bool incoming = row.at(inOut) == QStringLiteral("收入") && !status.contains(u'退');
        // All three are required even for a row to be set apart, unlike in the merchant bill,
        // where such a row can do without a reference.
        if (!at || !ref || !money)
            continue;
        // Income of zero is set apart as well, so payment() gets positive amounts.
        if (incoming && *money > Money())
            reader.payment({row.line, *at, *money, *ref, row.at(payer), words, {}});
        else
            reader.apart({row.line, *at, *money, *ref, row.at(payer), words, joined(row.at(kind), status)});
    }
}

// 支付宝 业务明细: 交易 rows are payments, 退款 rows are negative and keep the payment's 支付宝交易号.
void readAlipayTrade(Reader &reader, qsizetype header, const Columns &c)
{
    const int reference = c.find({u"支付宝交易号"});
    const int kind = c.find({u"业务类型"});
    const int goods = c.find({u"商品名称"});
    const int done = c.find({u"完成时间"});
    const int payer = c.find({u"对方账户"});
    const int received = c.find({u"商家实收"});
    const int refundReference = c.find({u"退款批次号"});
    const int remark = c.find({u"备注"});
    readAlipayRows(reader, header, [&](const Row &row) {
        const std::optional<QDateTime> at = reader.providerTime(row, done);
        const std::optional<QString> ref = reader.reference(row, reference);
        const QString words = joined(row.at(goods), row.at(remark));
        // paymentAmount is asked for rows of kind 交易 alone; other kinds go through signedAmount,
        // as their amounts can be negative.
        if (row.at(kind) == QStringLiteral("交易")) {
            const std::optional<Money> money = reader.paymentAmount(row, received);
            if (at && ref && money)
                reader.payment({row.line, *at, *money, *ref, row.at(payer), words, {}});
        } else if (const std::optional<Money> money = reader.signedAmount(row, received); at && money) {
            // The amount is already negative in the file, so unlike in readWechatMerchant its sign
            // isn't turned. The 退款批次号 is preferred because a refund repeats the payment's 支付宝交易号,
            // and the two rows would otherwise share a reference.
            reader.apart({row.line, *at, *money, row.at(refundReference).isEmpty() ? ref.value_or(QString())
                                                                                : row.at(refundReference),
                          row.at(payer), words, row.at(kind)});
        }
    });
}

// 支付宝 账务明细: 在线支付 income is a payment, under its 业务流水号 (the 支付宝交易号 of 业务明细).
void readAlipayAccount(Reader &reader, qsizetype header, const Columns &c)
{
    const int reference = c.find({u"业务流水号"});
    const int goods = c.find({u"商品名称"});
    const int time = c.find({u"发生时间"});
    const int payer = c.find({u"对方账号"});
    const int income = c.find({u"收入金额"});
    const int spent = c.find({u"支出金额"});
    const int kind = c.find({u"业务类型"});
    const int remark = c.find({u"备注"});
    readAlipayRows(reader, header, [&](const Row &row) {
        const std::optional<QDateTime> at = reader.providerTime(row, time);
        const std::optional<Money> in = reader.signedAmount(row, income);
        const std::optional<Money> out = reader.signedAmount(row, spent);
        const QString words = joined(row.at(goods), row.at(remark));
        // A negative income is refused rather than set apart, and one refused row keeps the whole
        // statement from posting. An income of zero falls through to the last branch.
        if (row.at(kind) == QStringLiteral("在线支付") && in && *in < Money()) {
            reader.refuse(row.line, QStringLiteral("收入金额“%1”是负数").arg(row.at(income)));
        } else if (row.at(kind) == QStringLiteral("在线支付") && in && *in > Money()) {
            // The reference is demanded for payments alone; rows set apart below take the cell as
            // it is, even if empty.
            const std::optional<QString> ref = reader.reference(row, reference);
            if (at && ref)
                reader.payment({row.line, *at, *in, *ref, row.at(payer), words, {}});
        } else if (at && in && out) {
            // The spent column may be written with or without a minus: income 0 with 5.00 or -5.00
            // spent gives a net of -5.00 both times.
            const Money net = *in - (*out < Money() ? -*out : *out);
            reader.apart({row.line, *at, net, row.at(reference), row.at(payer), words, row.at(kind)});
        }
    });
}

} // namespace vendrel::statementrows
