#pragma once
// The main window's notebook commands (备忘笔记 > 记 and 读) and the reminders at
// the start of a run.

#include "reminders/ui/memowindow.h"

class QPushButton;

namespace vendrel {

class CommandTable;
class MainView;
class Office;
struct Services;

// Connects 记 and 读 to their menu items.
void connectReminderCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// 记 and 读: the memo window on the current subscriber, which must be one.
void notebookCommand(const Services &services, Office &office, MainView &view, MemoMode mode);

// Once the main window of a run with subscribers and a reminder threshold is on
// screen: the arrears list in the ledger table window, then continueButton (请继续)
// waits as the default button to run the reminder check, once.
void startUpReminders(const Services &services, Office &office, MainView &view, QPushButton *continueButton);
// The due reminders in the detail box, the lists left empty until the display is
// refreshed; with none due, the browsing display.
void reminderCheck(const Services &services, Office &office, MainView &view);

} // namespace vendrel
