#pragma once
// The main window's commands of subscriber maintenance: the village registry, the
// subscriber editor in its four modes and the sort by address.

#include <functional>

namespace vendrel {

struct Session;
class MainView;

// 注册村名: asks for a name and registers it; the tree gets its node at the end.
void registerVillageCommand(Session &session, MainView &view);
// 注销村名: removes the village of the selected tree node, unless subscribers are under it.
void unregisterVillageCommand(Session &session, MainView &view);
// 新增用户 (6), 修改资料 (7), 删除用户 (8), 项目查找 (101): sets the window mode code and
// opens the editor. showList opens the ledger table window on xdqd.kvf (search).
void openSubscriberEditor(Session &session, MainView &view, int editorMode,
                          std::function<void()> showList = {});
// 按址排列: after the operator's confirmation, reorders the subscribers by address.
void sortByAddressCommand(Session &session, MainView &view);

} // namespace vendrel
