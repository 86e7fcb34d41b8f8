#pragma once
// The general ledger through the main window: 其他功能 > 打开总帐 for the whole office,
// the pop-up's 本村合计 for one village, and the 明细 buttons beside the totals.

#include <QString>

namespace vendrel {

class CommandTable;
class MainView;
class Office;
class Stage;
struct Services;

// Connects the commands below to their menu items and to the 明细 buttons.
void connectLedgerCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// The totals of village (the office when empty) in the detail box, in the summary
// layout with the 明细 buttons; the lists are written first. The current subscriber
// stays as it was.
void ledgerCommand(const Services &services, Office &office, Stage &stage, const QString &village);
// 本村合计: the village of the tree's selected node (the node itself, or a
// subscriber's village); the office when nothing is selected.
void villageTotalCommand(const Services &services, Office &office, MainView &view);
// 明细 button n (1..4): its list, qd<n>.kvf, in the ledger table window.
void ledgerDetailCommand(MainView &view, int n);

} // namespace vendrel
