#pragma once
// The main window's commands of subscriber maintenance: the village registry, the
// subscriber editor's four jobs and the sort by address.

#include "subscribers/ui/subscribereditor.h"

namespace vendrel {

class CommandTable;
class MainView;
class Office;
struct Services;

// Connects every command below to its menu items and buttons.
void connectSubscriberCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// 注册村名: asks for a name and registers it; the tree gets its node at the end.
void registerVillageCommand(const Services &services, MainView &view);
// 注销村名: removes the village of the selected tree node, unless subscribers are under it.
void unregisterVillageCommand(const Services &services, MainView &view);
// 新增用户, 修改资料, 删除用户, 项目查找: the editor for that job; modify and delete
// start on the current subscriber. The search shows its list in the ledger table
// window.
void openSubscriberEditor(const Services &services, Office &office, MainView &view, EditorJob job);
// 按址排列: after the operator's confirmation, reorders the subscribers by address.
void sortByAddressCommand(const Services &services, Office &office, MainView &view);

} // namespace vendrel
