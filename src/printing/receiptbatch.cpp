/*
 * Prints one receipt per subscriber as a single job and, when asked, settles the arrears in the
 * same pass. The printer pulls pages through a callback, and each pull reads the record under the
 * cursor, builds its receipt, settles it, lays it out on the shared grid and moves on. The
 * settlement stays open during printing and is committed after the job succeeded; an earlier
 * return drops it uncommitted. batchProblemNotice turns the outcome into the operator's message.
 */
#include "printing/receiptbatch.h"

#include "billing/householdfees.h"

#include "billing/settlement.h"
#include "printing/receipt.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

namespace vendrel {

namespace {

const QString kNothingSettled = QStringLiteral("所有用户的欠费都没有结算。");

// Takes the record number from the cursor, so it must be called before the cursor moves on from
// the failing record.
Status atRecord(const RecordDb &db, const Status &error)
{
    return Status::error(error.code(), QStringLiteral("第%1条记录：%2").arg(db.recNo()).arg(error.message()));
}

} // namespace

// A system record is recognised by an empty name in the first record: 101 records with a nameless
// first one give 100 receipts. The caller's cursor position is put back.
int batchReceiptCount(RecordDb &db)
{
    const int saved = db.recNo();
    db.first();
    const bool systemRecordFirst = !db.atEnd() && db.text(sub::Name).isEmpty();
    db.go(saved);
    return db.recordCount() - (systemRecordFirst ? 1 : 0);
}

BatchResult printBatchReceipts(RecordDb &db, PrintGrid &grid, Printer &printer, const BatchRun &run,
                               const Progress &progress)
{
    BatchResult result;
    const auto failed = [&result](const Status &why) {
        result.outcome = BatchResult::Outcome::Failed;
        result.error = why;
        return result;
    };
    const int total = batchReceiptCount(db);
    // Counting reads the first record's name, so the read status is checked before the count is
    // relied on.
    if (const Status &read = db.readStatus(); !read)
        return failed(read);
    if (total == 0) {
        result.outcome = BatchResult::Outcome::NoSubscribers;
        return result;
    }

    // Each household's months are counted at its own due today.
    Result<FeeBook> book = loadFeeBook(db, run.monthlyFee);
    if (!book)
        return failed(book.status());
    std::optional<SettlementRun> settlement;
    if (run.settle) {
        if (!run.numbers)
            return failed(Status::error(StatusCode::Failed, QStringLiteral("没有收据编号，不能结算")));
        settlement.emplace(db, run.monthlyFee, Actor{run.role, run.now}, *run.numbers);
        if (!settlement->status())
            return failed(settlement->status());
    }

    const QDate today = run.now.date();
    bool cancelled = false;
    // Starts behind a system record: 101 records and 100 receipts give record 2, while 100 and 100
    // give record 1.
    db.go(db.recordCount() - total + 1);
    const NextGridPage nextPage = [&]() -> Result<const PrintGrid *> {
        // Asked before the end test, so the last call reports total of total and can still cancel
        // the run. The flag lets the code after printing tell a cancellation from a printing
        // error.
        if (!goOn(progress, result.receipts, total)) {
            cancelled = true;
            return cancelledByOperator();
        }
        if (db.atEnd())
            return nullptr;
        Result<SubscriberRecord> record = readSubscriber(db);
        if (!record)
            return atRecord(db, record.status());
        const Money due = book->due(db.currentOrigin().record, today);
        // Built from the record as read, before it is settled; the number is added once settling
        // has produced it, and both must come before the layout.
        Receipt receipt = batchReceipt(*record, due, today);
        if (settlement) {
            const Result<JournalEntry> settled = settlement->settle(*record, due);
            if (!settled)
                return atRecord(db, settled.status());
            receipt.number = settled->receipt;
        }
        layOutReceipt(grid, receipt);
        ++result.receipts;
        db.skip();
        return &grid;
    };

    Result<PrintedTo> printed = printer.printGridPages(nextPage);
    if (!printed) {
        // The settlement, if any, rolls back as it goes out of scope.
        if (cancelled) {
            result.outcome = BatchResult::Outcome::Cancelled;
            return result;
        }
        return failed(printed.status());
    }
    result.printed = *printed;
    // Committing last means a failed print job settles nothing. If the commit itself fails the
    // paper already exists, which is why this outcome has its own notice declaring the receipts
    // void.
    if (settlement) {
        if (Status committed = settlement->commit(); !committed) {
            result.outcome = BatchResult::Outcome::PrintedNotSettled;
            result.error = committed;
        }
    }
    return result;
}

// settling should be the run's settle flag: it decides whether the text adds that no arrears were
// settled. PrintedNotSettled does not look at it, as that outcome arises only in a settling run.
std::optional<Notice> batchProblemNotice(const BatchResult &result, bool settling)
{
    using Outcome = BatchResult::Outcome;
    switch (result.outcome) {
    case Outcome::Printed:
    case Outcome::NoSubscribers:
        return std::nullopt;
    case Outcome::Cancelled:
        return Notice{settling ? QStringLiteral("多户收据的打印已取消，") + kNothingSettled
                               : QStringLiteral("多户收据的打印已取消。"),
                      PromptIcon::Information, {}};
    case Outcome::Failed:
        return Notice{QStringLiteral("多户收据没有打印完成：") + result.error.message()
                          + (settling ? QStringLiteral("\n") + kNothingSettled : QString()),
                      PromptIcon::Warning, {}};
    case Outcome::PrintedNotSettled: {
        QString text = QStringLiteral("收据已打印，但帐务结算没有完成：") + result.error.message()
                       + QStringLiteral("\n") + kNothingSettled + QStringLiteral("这批收据作废。");
        if (result.printed.toFile)
            text += QStringLiteral("\n打印内容的文件：") + result.printed.where;
        return Notice{text, PromptIcon::Warning, {}};
    }
    }
    return std::nullopt;
}

} // namespace vendrel
