#pragma once
// The providers' own layouts: WeChat Pay's merchant bill and its app's bill
// export, Alipay's 业务明细 and 账务明细. Each reads the rows after its header.

#include "statements/statementrows.h"

namespace vendrel::statementrows {

void readWechatMerchant(Reader &reader, qsizetype header, const Columns &c);
void readWechatApp(Reader &reader, qsizetype header, const Columns &c);
void readAlipayTrade(Reader &reader, qsizetype header, const Columns &c);
void readAlipayAccount(Reader &reader, qsizetype header, const Columns &c);

} // namespace vendrel::statementrows
