#pragma once
// The main window's list commands: the payment log of the current subscriber, and
// the lists that select subscribers into xdqd.kvf and show it in the ledger table
// window.

#include "common/money.h"
#include "printing/householdcolumns.h"
#include "reports/lists.h"

#include <QDate>

namespace vendrel {

class CommandTable;
class MainView;
class Office;
class Stage;
struct Services;

// Connects every command below to its menu items and buttons.
void connectReportCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// 缴费记录 > 本户 and the pop-up's 交费记录.
void paymentLogCommand(Office &office, Stage &stage);
// 本日, 本月, 全部, 收视截止 (asks for the year first) and 列出清单. The list is a scan:
// the current subscriber stays as it was.
void listCommand(const Services &services, Office &office, MainView &view, ListKind kind);

// What every list of households offers: each one's fee class and monthly due on
// today, from one read of the fee tables of subscribers when first chosen.
HouseholdColumnsOffer feeColumnsOffer(const RecordDb &subscribers, Money standardFee, const QDate &today, bool shown);

} // namespace vendrel
