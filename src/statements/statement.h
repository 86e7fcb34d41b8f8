#pragma once
// A payment provider's statement as the import reads it: the payments it names,
// the rows that are not a household's payment (refunds, fees, summaries, the
// providers' settlements on a bank account), and the rows refused with their
// line and the reason. A statement with any refused row posts nothing.

#include "common/money.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace vendrel {

enum class StatementLayout {
    WechatMerchant, // 微信支付 商户平台 交易账单
    WechatApp,      // 微信支付账单明细 (收款码)
    AlipayTrade,    // 支付宝 业务明细
    AlipayAccount,  // 支付宝 账务明细
    Bank,           // a bank's export, read through a saved column mapping
    Kept,           // unmatched rows kept from earlier statements
};

// The methods a statement's payments are booked under.
inline const QString kMethodWechat = QStringLiteral("微信");
inline const QString kMethodAlipay = QStringLiteral("支付宝");
inline const QString kMethodBank = QStringLiteral("银行转账");

struct StatementRow {
    int line = 0; // the row's line in the file (its row in a workbook), from 1
    QDateTime time{};
    Money amount{};      // what the office is credited
    QString reference{}; // the provider's reference of the payment
    QString payer{};     // the payer as the statement names them (nickname, account, name)
    QString remark{};    // the payer's or the payment page's words (remark, goods, attach)
    QString note{};      // for a row set apart: what it is (退款, 手续费, 汇总, 结算款)
};

struct RefusedRow {
    int line = 0;
    QString reason{};
};

struct Statement {
    StatementLayout layout = StatementLayout::Bank;
    QString method{};
    QString layoutName{}; // 微信商户账单, 支付宝业务明细, the bank preset's name ...
    std::vector<StatementRow> payments{};
    std::vector<StatementRow> apart{};
    std::vector<RefusedRow> refused{};

    bool isRefused() const { return !refused.empty(); }
};

} // namespace vendrel
