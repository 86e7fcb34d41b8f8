#pragma once
// 账务管理 > 导入对账单: a provider's statement matched and posted.

namespace vendrel {

class CommandTable;
class MainView;
class Office;
struct Services;

void connectStatementCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// The statement window; the display is built again when anything was posted.
void importStatementCommand(const Services &services, Office &office, MainView &view);

} // namespace vendrel
