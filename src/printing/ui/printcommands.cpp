#include "printing/ui/printcommands.h"

#include "common/inifile.h"
#include "platform/printer.h"
#include "printing/printgrid.h"
#include "printing/printreport.h"
#include "printing/ui/printsettingsdialog.h"
#include "printing/ui/receiptgridview.h"
#include "session/session.h"
#include "storage/datafiles.h"

namespace vendrel {

namespace {

const QString kDetailFont = QStringLiteral("宋体");
constexpr int kDetailFontSize = 14;

} // namespace

void loadPrintLayout(const Session &session, PrintGrid &receiptGrid)
{
    receiptGrid.applyPrintSettings(readPrintLayout(IniFile(session.services.files, session.file(files::kPrintLayout))));
}

void printSettingsCommand(const Session &session, PrintGrid &receiptGrid, QWidget *parent)
{
    if (!editPrintSettings(receiptGrid, parent))
        return;
    IniFile ini(session.services.files, session.file(files::kPrintLayout));
    writePrintLayout(ini, receiptGrid.printSettings());
}

void printMainWindowCommand(const Session &session, const ReceiptGridView &receiptGrid,
                            const QString &detailText, Printer &printer)
{
    const Result<PrintedTo> printed = receiptGrid.isShown()
                                          ? printer.printGrid(receiptGrid.grid())
                                          : printer.printText(detailText, kDetailFont, kDetailFontSize);
    reportPrinted(session.services.prompts, printed);
}

} // namespace vendrel
