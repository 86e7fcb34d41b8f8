#pragma once
// Statements in the providers' layouts, as the tests write them: each with the
// rows that are not payments (refunds, fees, summaries) beside its payments.

#include "common/gbk.h"
#include "statements/statementreader.h"

#include <QByteArray>
#include <QDate>
#include <QString>

namespace vendrel::test {

inline const QDate kStatementToday(2027, 1, 5);

// A WeChat Pay merchant trade bill (ALL) of 4 January 2027: two payments (user
// numbers in 商户数据包), one refund, the summary lines; fees with five decimals.
inline QString wechatMerchantBill()
{
    return QStringLiteral(
        "交易时间,公众账号ID,商户号,特约商户号,设备号,微信订单号,商户订单号,用户标识,交易类型,交易状态,付款银行,货币种类,"
        "应结订单金额,代金券金额,微信退款单号,商户退款单号,退款金额,充值券退款金额,退款类型,退款状态,商品名称,商户数据包,"
        "手续费,费率,订单金额,申请退款金额,费率备注\r\n"
        "`2027-01-04 08:12:33,`wx2421b1c4370ec43b,`10000100,`0,`,`4200000001202701041234567890,`YX001,`oUpF8uMuAJO,"
        "`NATIVE,`SUCCESS,`OTHERS,`CNY,`30.00,`0.00,`0,`0,`0.00,`0.00,`,`,`有线电视收视费,`用户编号001,`0.18000,`0.60%,"
        "`30.00,`0.00,`\r\n"
        "`2027-01-04 09:40:05,`wx2421b1c4370ec43b,`10000100,`0,`,`4200000001202701049876543210,`YX002,`oUpF8uMuBXX,"
        "`NATIVE,`SUCCESS,`OTHERS,`CNY,`45.50,`0.00,`0,`0,`0.00,`0.00,`,`,`有线电视收视费,`李四 西村二组,`0.27000,`0.60%,"
        "`45.50,`0.00,`\r\n"
        "`2027-01-04 10:02:11,`wx2421b1c4370ec43b,`10000100,`0,`,`4200000001202701041234567890,`YX001,`oUpF8uMuAJO,"
        "`NATIVE,`REFUND,`OTHERS,`CNY,`0.00,`0.00,`50300000012027010400000000001,`R1,`10.00,`0.00,`ORIGINAL,`SUCCESS,"
        "`有线电视收视费,`用户编号001,`-0.06000,`0.60%,`0.00,`10.00,`\r\n"
        "总交易单数,应结订单总金额,退款总金额,充值券退款总金额,手续费总金额,订单总金额,申请退款总金额\r\n"
        "`3,`75.50,`10.00,`0.00,`0.39000,`75.50,`10.00\r\n");
}

// An Alipay 业务明细 of 4 January 2027: a payment, a refund, the totals; IDs end in a TAB.
inline QString alipayTradeBill()
{
    return QStringLiteral(
        "#支付宝业务明细查询\n#账号：[20885000000000000156]\n"
        "#起始日期：[2027年01月04日 00:00:00]   终止日期：[2027年01月05日 00:00:00]\n"
        "#-----------------------------------------业务明细列表----------------------------------------\n"
        "支付宝交易号,商户订单号,业务类型,商品名称,创建时间,完成时间,门店编号,门店名称,操作员,终端号,对方账户,订单金额（元）,"
        "商家实收（元）,支付宝红包（元）,集分宝（元）,支付宝优惠（元）,商家优惠（元）,券核销金额（元）,券名称,"
        "商家红包消费金额（元）,卡消费金额（元）,退款批次号/请求号,服务费（元）,分润（元）,备注\n"
        "2027010422001400001\t,P1\t,交易\t,收视费,2027-01-04 10:00:00,2027-01-04 10:00:05,,,,,*明(138****0000),60.00,60.00,"
        "0.00,0.00,0.00,0.00,0.00,,0.00,0.00,\t,-0.36,0.00,用户编号002\n"
        "2027010422001400001\t,P1\t,退款\t,收视费,2027-01-04 10:00:00,2027-01-04 11:00:00,,,,,*明(138****0000),-20.00,-20.00,"
        "0.00,0.00,0.00,0.00,0.00,,0.00,0.00,R1\t,0.12,0.00,\n"
        "#-----------------------------------------业务明细列表结束------------------------------------\n"
        "#交易合计：1笔，商家实收共60.00元，商家优惠共0.00元\n#退款合计：1笔，商家实收退款共-20.00元，商家优惠退款共0.00元\n"
        "#导出时间：[2027年01月05日 09:00:00]\n");
}

// An Alipay 账务明细 of the same day: the same payment under its 业务流水号, and the service fee.
inline QString alipayAccountBill()
{
    return QStringLiteral(
        "#支付宝账务明细查询\n#账号：[20885000000000000156]\n"
        "#-----------------------------------------账务明细列表----------------------------------------\n"
        "账务流水号,业务流水号,商户订单号,商品名称,发生时间,对方账号,收入金额（+元）,支出金额（-元）,账户余额（元）,交易渠道,业务类型,备注\n"
        "54632446537371\t,2027010422001400001\t,P1\t,收视费\t,2027-01-04 10:00:05,*明 (138****0000)\t,60.00,0.00,160.00,支付宝,在线支付,用户编号002\n"
        "54632446537372\t,2027010422001400001\t,P1\t,收视费\t,2027-01-04 10:00:05,支付宝\t,0.00,-0.36,159.64,支付宝,收费,\n"
        "#----------------------------------------账务明细列表结束-------------------------------------\n"
        "#支出合计：1笔，共-0.36元\n#收入合计：1笔，共60.00元\n");
}

// The WeChat app's bill export of a 收款码: the preamble, a payment with the payer's note glued on, an outgoing row.
inline QString wechatAppBill()
{
    QString text = QStringLiteral("微信支付账单明细,,,,,,,,,,\n微信昵称：[有线站],,,,,,,,,,\n");
    for (int i = 0; i < 13; ++i)
        text += QStringLiteral(",,,,,,,,,,\n");
    text += QStringLiteral("----------------------微信支付账单明细列表--------------------,,,,,,,,,,\n"
                           "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
                           "2027-01-04 12:00:01,二维码收款,阿明,收款方备注:二维码收款付款方留言:王五东庄一组,收入,¥20.00,/,已收钱,"
                           "100003990127010400001\t,10001\t,/\n"
                           "2027-01-04 13:00:00,商户消费,超市,饮料,支出,¥3.00,零钱,支付成功,420000000127010400002\t,20002\t,/\n");
    return text;
}

// A bank export of the ICBC kind: a title, quoted amounts with thousands separators,
// separate 收入 and 支出, a settlement credit, and a totals line at the end.
inline QString bankStatement()
{
    return QStringLiteral("明细查询文件下载,,,,,,\n卡号: 6222000000000000000,,,,,,\n"
                          "交易日期,交易时间,摘要,收入,支出,对方户名,附言,流水号\n"
                          "2027-01-04,093000,转账,\"1,200.00\",,赵六,东庄一组 全年,B001\n"
                          "2027-01-04,100000,转账,,50.00,电费,,B002\n"
                          "2027-01-04,110000,转账,300.00,,财付通支付科技有限公司,结算款,B003\n"
                          "人民币合计,,,\"1,500.00\",50.00,,,\n");
}

inline BankMapping bankMapping()
{
    return BankMapping{.name = QStringLiteral("工商银行"),
                       .date = QStringLiteral("交易日期"),
                       .time = QStringLiteral("交易时间"),
                       .credit = QStringLiteral("收入"),
                       .reference = QStringLiteral("流水号"),
                       .payer = QStringLiteral("对方户名"),
                       .remark = QStringLiteral("附言")};
}

inline QByteArray utf8(const QString &text) { return text.toUtf8(); }
inline QByteArray gbkBytes(const QString &text) { return gbk::encodeLossy(text); }

} // namespace vendrel::test
