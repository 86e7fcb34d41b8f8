#pragma once
// 多户 receipts: one batch receipt per subscriber of the database, in record order,
// printed as one job with one receipt per page, optionally settling every
// subscriber's arrears at the same time. A settling run is all or nothing: every
// settlement and its log entry land in one commit, made only when the job was
// printed without error.

#include "common/money.h"
#include "common/progress.h"
#include "common/result.h"
#include "platform/printer.h"
#include "platform/prompts.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace vendrel {

class PrintGrid;
class ReceiptNumbers;
class RecordDb;

struct BatchRun {
    bool settle = false;
    Money monthlyFee;
    QString role;  // who settles: the logged-in role
    QDateTime now; // one clock reading for the whole run
    ReceiptNumbers *numbers = nullptr; // settling: where the receipts' numbers come from
};

struct BatchResult {
    enum class Outcome {
        Printed,           // every receipt printed (and, settling, every record settled)
        NoSubscribers,     // nothing to print: the database holds no subscriber
        Cancelled,         // stopped by the operator: the job discarded, nothing settled
        Failed,            // a record could not be read or settled, or printing failed: nothing settled
        PrintedNotSettled, // printed, but the settlement could not be committed
    };
    Outcome outcome = Outcome::Printed;
    int receipts = 0; // receipts laid out
    PrintedTo printed;
    Status error; // Failed, PrintedNotSettled: why
};

// The subscribers a batch gives receipts to: every record but a system record first.
int batchReceiptCount(RecordDb &db);

// Lays out each receipt on grid and has printer print them as one job. With
// run.settle each record gets paid-until moved by the months its arrears pay for,
// arrears 0, the arrears added to this year's total, the payment date and handler,
// and a cash payment entry of the arrears in its log. Progress is told before
// each receipt and once more when all are; a false answer cancels the run. Moves
// db's cursor; grid shows the last receipt laid out.
BatchResult printBatchReceipts(RecordDb &db, PrintGrid &grid, Printer &printer, const BatchRun &run,
                               const Progress &progress);

// What the operator is told about a cancelled or failed run, or a settlement that
// failed after printing; nothing for the other outcomes.
std::optional<Notice> batchProblemNotice(const BatchResult &result, bool settling);

} // namespace vendrel
