/*
 * Fills the stage's receipt grid for a single reprint, or lends it to a batch run that lays out
 * and prints one receipt after another. Both commands reset the stage first and write to the same
 * grid, so it holds the last receipt afterwards. Problems go to the operator through the prompts
 * service, since neither command returns a status.
 */
#include "printing/ui/receiptcommands.h"

#include "billing/journal.h"
#include "billing/receiptnumbers.h"
#include "printing/printreport.h"
#include "printing/receipt.h"
#include "printing/receiptbatch.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"
#include "storage/subscriber.h"

#include <QApplication>
#include <QProgressDialog>

namespace vendrel {

namespace {

const QString kSettleQuestion = QStringLiteral(
    "是否需要帐务结算?选 是 打印收据的同时视同结清用户的欠费；选 否 只打印收据不进行结算,凭收据收回欠费后需逐笔进行结算");
const QString kSettleTitle = QStringLiteral("提醒询问：");

// Both commands first clear the detail box into the summary layout, with its scroll bar.
void prepareMainWindow(Stage &stage)
{
    stage.showSummary({}, {.keepNameChooser = false, .verticalScrollBar = true});
}

} // namespace

void connectReceiptCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    // The handlers capture services, office and view by reference, so all three must outlive the
    // command table's use of them.
    commands.setHandler(Command::ReceiptOne, [&] { reprintReceiptCommand(services, office, view.stage()); });
    commands.setHandler(Command::ReceiptsMany, [&] { batchReceiptsCommand(services, office, view); });
}

void reprintReceiptCommand(const Services &services, Office &office, Stage &stage)
{
    prepareMainWindow(stage);
    const Result<SubscriberRecord> record = readSubscriber(office.atCurrent());
    // A failed read and a record with an empty name both end here; the message tells them apart.
    if (!record || record->name.isEmpty()) {
        // A receipt needs a household: none is made of empty values.
        services.prompts.message(QStringLiteral("无法补打收据：")
                                     + (record ? QStringLiteral("没有选定用户") : record.message()),
                                 PromptIcon::Warning);
        return;
    }
    // The journal lookup below replaces only the number. If it fails or finds no standing payment,
    // the receipt keeps what reprintReceipt gave it.
    Receipt receipt = reprintReceipt(*record, services.clock.now().date());
    // The reprint shows the number of the receipt it stands for and takes none.
    if (const Result<std::optional<JournalEntry>> last = lastStandingPayment(office.atCurrent()); last && *last)
        receipt.number = (*last)->receipt;
    layOutReceipt(stage.receiptGrid(), receipt);
    stage.showReceiptGrid();
    stage.setNextPageVisible(false);
}

void batchReceiptsCommand(const Services &services, Office &office, MainView &view)
{
    // Either answer goes on to print; the way to stop the run is the progress window.
    const bool settle = services.prompts.question(kSettleQuestion, kSettleTitle);
    Stage &stage = view.stage();
    prepareMainWindow(stage);

    // The maximum of 1 is a placeholder until the first callback brings the real total.
    QProgressDialog progress(QStringLiteral("正在打印收据……"), QStringLiteral("取消"), 0, 1,
                             view.widget() ? view.widget() : QApplication::activeWindow());
    progress.setObjectName(QStringLiteral("receiptProgress"));
    progress.setWindowTitle(QStringLiteral("多户收据"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0); // its 取消 answers only while it is shown
    // The run keeps only a pointer to numbers, so it must live until the batch returns.
    ReceiptNumbers numbers(services.files, services.file(files::kReceiptCounter));
    // The clock is read once, so the whole batch carries the same time.
    const BatchRun run{settle, office.settings().monthlyFee, office.settings().role, services.clock.now(), &numbers};
    const BatchResult result = printBatchReceipts(
        office.subscribers(), stage.receiptGrid(), services.printer, run, [&progress](int done, int total) {
            progress.setMaximum(total);
            // On a modal dialog setValue processes events, which lets a click on cancel arrive
            // before wasCanceled is read.
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    // A run cut short does not reach the maximum, at which the dialog would close by itself.
    progress.reset();
    if (result.receipts > 0)
        stage.showReceiptGrid(); // with the last receipt laid out
    stage.setNextPageVisible(false);

    // A problem notice takes precedence over the report of a completed print.
    if (const std::optional<Notice> notice = batchProblemNotice(result, settle))
        services.prompts.message(notice->text, notice->icon, notice->title);
    else if (result.outcome == BatchResult::Outcome::Printed)
        reportPrinted(services.prompts, result.printed);
}

} // namespace vendrel
