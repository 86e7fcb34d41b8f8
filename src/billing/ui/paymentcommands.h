#pragma once
// The main window's payment commands: the payment window's three jobs and 取消交费.

#include "billing/ui/paymentwindow.h"

#include <QString>

namespace vendrel {

class CommandTable;
class MainView;
class Office;
struct Services;

// The information shown before the annual payment window opens.
inline const QString kOneOffPaymentNotice = QStringLiteral(
    "对全年费用一次性缴付的用户实行优惠,无论缴纳现金多少都视同费用结至本年年底,"
    "如果一次性预交下年度费用请先将电脑时间调到下一年");

// Connects every command below to its menu items, buttons and pop-up items.
void connectPaymentCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// 缴纳现金 / 本户交费 / 用户交费, 一次缴付, 催收通知: the payment window on the
// current subscriber.
void openPaymentWindow(const Services &services, Office &office, MainView &view, PaymentJob job);
// 取消交费: restores the current subscriber's payment backup and shows the record.
void undoPaymentCommand(const Services &services, Office &office, MainView &view);

} // namespace vendrel
