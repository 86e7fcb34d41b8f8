#pragma once
// The fee commands of the 账务管理 menu: 收费标准 and 批量设置 (administrator
// only), 本户收费 (also in the pop-up menu) and 减免到期 (the reliefs that end
// within a month, in the detail box).

namespace vendrel {

class CommandTable;
class MainView;
class Office;
struct Services;

void connectFeeCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

} // namespace vendrel
