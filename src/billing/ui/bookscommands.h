#pragma once
// The commands of the 账务管理 menu that keep the books: 账务日志, 冲正, 日结 and 收款方式.

namespace vendrel {

class CommandTable;
class MainView;
class Office;
struct Services;

void connectBooksCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// 账务日志: today's entries.
void journalCommand(const Services &services, Office &office, MainView &view);
// 冲正: the current household's entries, to pick the payment; administrator only.
void reversalCommand(const Services &services, Office &office, MainView &view);
// 日结: today's closing.
void dayClosingCommand(const Services &services, Office &office, MainView &view);
// 收款方式: the methods the office takes; administrator only.
void payMethodsCommand(const Services &services, Office &office, MainView &view);

} // namespace vendrel
