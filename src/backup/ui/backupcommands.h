#pragma once
// The main window's backup commands: the toolbar's 数据备份 and the floppy transfer
// of 其他功能 > 资料备份.

namespace vendrel {

class CommandTable;
class MainView;
class Office;
struct Services;

// Connects every command below, and 恢复数据, to its menu items and buttons.
void connectBackupCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// 数据备份: backs up into 随时备份; silent unless a file could not be copied or checked.
void backUpNowCommand(const Services &services, Office &office, MainView &view);
// 导入软盘: after the operator's confirmation, writes the subscriber database to drive A:.
void floppyExportCommand(const Services &services, Office &office);
// 软盘导入: after the operator's confirmation, replaces the subscriber database by
// the one on drive A: and refreshes the display.
void floppyImportCommand(const Services &services, Office &office, MainView &view);

} // namespace vendrel
