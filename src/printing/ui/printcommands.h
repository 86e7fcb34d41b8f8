#pragma once
// The main window's printing commands and the loading of the receipt grid's
// print layout, for the main window to call.

class QWidget;

namespace vendrel {

class CommandTable;
class MainView;
class Office;
class PrintGrid;
class Stage;
struct Services;

// Connects every command below to its menu items and buttons.
void connectPrintCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// Main window setup: the receipt grid takes its print settings from peizi.ini
// (defaults for whatever is missing; the file is not created).
void loadPrintLayout(const Services &services, PrintGrid &receiptGrid);

// 程序运行 > 打印设置: the receipt grid's print settings dialog. On confirm the grid
// takes the settings and peizi.ini gets all twelve keys; on cancel nothing changes.
// A failed write of peizi.ini is not reported.
void printSettingsCommand(const Services &services, PrintGrid &receiptGrid, QWidget *parent);

// 资料打印 > 打印开始 and the toolbar's 开始打印: prints the receipt grid while the
// display shows it, else the detail box's text in 宋体 14 pt, broken into pages
// (between its blocks, when it has any).
// The operator is told when the pages went into a PDF file for want of a printer,
// or failed.
void printMainWindowCommand(const Services &services, const PrintGrid &receiptGrid, const Stage &stage);

} // namespace vendrel
