#pragma once
// The main window's printing commands and the loading of the receipt grid's
// print layout, for the main window to call.

#include <QString>

class QWidget;

namespace vendrel {

class PrintGrid;
class Printer;
class ReceiptGridView;
struct Session;

// Main window setup: the receipt grid takes its print settings from peizi.ini
// (defaults for whatever is missing; the file is not created).
void loadPrintLayout(const Session &session, PrintGrid &receiptGrid);

// 程序运行 > 打印设置: the receipt grid's print settings dialog. On confirm the grid
// takes the settings and peizi.ini gets all twelve keys; on cancel nothing changes.
// A failed write of peizi.ini is not reported.
void printSettingsCommand(const Session &session, PrintGrid &receiptGrid, QWidget *parent);

// 资料打印 > 打印开始 and the toolbar's 开始打印: prints the receipt grid while it is
// shown, else the detail box's text in 宋体 14 pt, broken into pages. The operator
// is told when the pages went into a PDF file for want of a printer, or failed.
void printMainWindowCommand(const Session &session, const ReceiptGridView &receiptGrid,
                            const QString &detailText, Printer &printer);

} // namespace vendrel
