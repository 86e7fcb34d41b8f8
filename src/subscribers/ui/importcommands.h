#pragma once
// 账务管理 > 导入用户: households brought in from a spreadsheet.

namespace vendrel {

class CommandTable;
class MainView;
class Office;
struct Services;

void connectImportCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// 导入用户 (administrator only): the import window; on 导入 the on-demand backup,
// then the accepted rows in one transaction with a progress window, the result
// message and a refreshed display.
void importSubscribersCommand(const Services &services, Office &office, MainView &view);

} // namespace vendrel
