#pragma once
// The main window's receipt commands, 缴费证明 > 一户 and 多户.

namespace vendrel {

class CommandTable;
class MainView;
class Office;
class Stage;
struct Services;

// Connects both commands below to their menu items.
void connectReceiptCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// 一户(交费后,补打收据): the reprint receipt of the current subscriber on the receipt
// grid, shown over the detail box; 打印开始 prints it.
void reprintReceiptCommand(const Services &services, Office &office, Stage &stage);

// 多户(交费前,可代收据): asks whether to settle, then prints one receipt per
// subscriber as one job, with a progress window that can cancel the run. The
// current subscriber stays as it was.
void batchReceiptsCommand(const Services &services, Office &office, MainView &view);

} // namespace vendrel
