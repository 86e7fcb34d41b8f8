#include "printing/receiptbatch.h"

#include "common/textconv.h"
#include "printing/receipt.h"
#include "storage/layouts.h"
#include "storage/paymentlog.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

namespace vendrel {

namespace {

const QString kNothingSettled = QStringLiteral("所有用户的欠费都没有结算。");

// The receipt's amount taken as paid: the record as a cash payment of its arrears leaves it.
Status settle(RecordDb &db, const SubscriberRecord &before, const Receipt &receipt, const BatchRun &run)
{
    SubscriberRecord after = before;
    after.paidUntil = receipt.paidUntil;
    after.arrears = 0;
    after.yearTotal = before.arrears + before.yearTotal;
    after.paymentDate = run.now;
    after.handler = run.role;
    if (Status s = db.modify(changedSubscriberValues(before, after)); !s)
        return s;
    return db.appendMemo(sub::PaymentLog, cashPaymentEntry(run.now.date(), numberText(before.arrears), run.role));
}

Status atRecord(const RecordDb &db, const Status &error)
{
    return Status::error(error.code(), QStringLiteral("第%1条记录：%2").arg(db.recNo()).arg(error.message()));
}

} // namespace

int batchReceiptCount(RecordDb &db)
{
    const int saved = db.recNo();
    db.first();
    const bool systemRecordFirst = !db.atEnd() && db.text(sub::Name).isEmpty();
    db.go(saved);
    return db.recordCount() - (systemRecordFirst ? 1 : 0);
}

BatchResult printBatchReceipts(RecordDb &db, PrintGrid &grid, Printer &printer, const BatchRun &run,
                               const BatchProgress &progress)
{
    BatchResult result;
    const auto failed = [&result](const Status &why) {
        result.outcome = BatchResult::Outcome::Failed;
        result.error = why;
        return result;
    };
    const int total = batchReceiptCount(db);
    if (const Status &read = db.readStatus(); !read)
        return failed(read);
    if (total == 0) {
        result.outcome = BatchResult::Outcome::NoSubscribers;
        return result;
    }

    std::optional<RecordDb::Transaction> transaction;
    if (run.settle) {
        transaction.emplace(db);
        if (!transaction->status())
            return failed(transaction->status());
    }

    const QDate today = run.now.date();
    bool cancelled = false;
    db.go(db.recordCount() - total + 1);
    const NextGridPage nextPage = [&]() -> Result<const PrintGrid *> {
        if (progress && !progress(result.receipts, total)) {
            cancelled = true;
            return Status::error(StatusCode::Failed, QStringLiteral("已取消"));
        }
        if (db.atEnd())
            return nullptr;
        Result<SubscriberRecord> record = readSubscriber(db);
        if (!record)
            return atRecord(db, record.status());
        const Receipt receipt = batchReceipt(*record, run.monthlyFee, today);
        layOutReceipt(grid, receipt);
        if (run.settle) {
            if (Status s = settle(db, *record, receipt, run); !s)
                return atRecord(db, s);
        }
        ++result.receipts;
        db.skip();
        return &grid;
    };

    Result<PrintedTo> printed = printer.printGridPages(nextPage);
    if (!printed) {
        // The transaction, if any, rolls back as it goes out of scope.
        if (cancelled) {
            result.outcome = BatchResult::Outcome::Cancelled;
            return result;
        }
        return failed(printed.status());
    }
    result.printed = *printed;
    if (transaction) {
        if (Status committed = transaction->commit(); !committed) {
            result.outcome = BatchResult::Outcome::PrintedNotSettled;
            result.error = committed;
        }
    }
    return result;
}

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
