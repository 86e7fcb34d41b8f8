#pragma once
// The main window's list commands: the payment log of the shown household, and the
// lists that select subscribers into xdqd.kvf and show it in the ledger table window.

#include "reports/lists.h"

namespace vendrel {

struct Session;
class MainView;

// 缴费记录 > 本户 and the pop-up's 交费记录.
void paymentLogCommand(Session &session, MainView &view);
// 本日, 本月, 全部, 收视截止 (asks for the year first) and 列出清单.
void listCommand(Session &session, MainView &view, ListKind kind);

} // namespace vendrel
