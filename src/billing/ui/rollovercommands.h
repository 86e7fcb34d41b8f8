#pragma once
// The main window's billing commands that change many households or a household's
// state: the monthly rollover, suspension and reopening, the new-year rollover.

namespace vendrel {

class CommandTable;
class MainView;
class Office;
struct Services;
enum class SuspensionJob;

// Connects every command below to its menu items and buttons.
void connectRolloverCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// 月租结转: charges the month, tells the operator, refreshes the main window; the
// households passed over for want of a reference date are listed afterwards.
void monthlyRolloverCommand(const Services &services, Office &office, MainView &view);
// 报停 and 开通: the suspension window on the current subscriber, unless the
// subscriber's state refuses the job.
void suspensionCommand(const Services &services, Office &office, MainView &view, SuspensionJob job);
// 新年结转: after the operator's yes, zeroes the yearly totals.
void newYearRolloverCommand(const Services &services, Office &office, MainView &view);

} // namespace vendrel
