/*
 * Carries out the print settings and start printing commands. The receipt grid holds the settings
 * while the program runs: loadPrintLayout fills them from the layout file, and
 * printSettingsCommand writes them back once its dialog is confirmed. Printing chooses between
 * grid and text by what the stage shows at that moment.
 */
#include "printing/ui/printcommands.h"

#include "platform/printer.h"
#include "printing/printgrid.h"
#include "printing/printreport.h"
#include "printing/ui/printsettingsdialog.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"
#include "storage/inifile.h"

namespace vendrel {

namespace {

const QString kDetailFont = QStringLiteral("宋体");
constexpr int kDetailFontSize = 14;

} // namespace

void connectPrintCommands(CommandTable &commands, const Services &services, Office &, MainView &view)
{
    // The grid and the stage are asked of view at each call, so view must outlive both handlers.
    commands.setHandler(Command::PrintSettings,
                        [&] { printSettingsCommand(services, view.stage().receiptGrid(), view.widget()); });
    commands.setHandler(Command::StartPrinting,
                        [&] { printMainWindowCommand(services, view.stage().receiptGrid(), view.stage()); });
}

void loadPrintLayout(const Services &services, PrintGrid &receiptGrid)
{
    receiptGrid.applyPrintSettings(readPrintLayout(IniFile(services.files, services.file(files::kPrintLayout))));
}

void printSettingsCommand(const Services &services, PrintGrid &receiptGrid, QWidget *parent)
{
    if (!editPrintSettings(receiptGrid, parent))
        return;
    IniFile ini(services.files, services.file(files::kPrintLayout));
    // Read back from the grid, which editPrintSettings has already updated, so file and grid hold
    // the same values.
    writePrintLayout(ini, receiptGrid.printSettings());
}

void printMainWindowCommand(const Services &services, const PrintGrid &receiptGrid, const Stage &stage)
{
    // Taken once, so the choice of source, the text and its block starts belong to the same state
    // of the display.
    const ShownContent shown = stage.shownContent();
    const Result<PrintedTo> printed =
        shown.receiptGrid ? services.printer.printGrid(receiptGrid)
                          : services.printer.printText(shown.detailText, kDetailFont, kDetailFontSize, shown.blockStarts);
    reportPrinted(services.prompts, printed);
}

} // namespace vendrel
