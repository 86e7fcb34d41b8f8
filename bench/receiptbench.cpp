/*
 * Times a batch of receipts printed to PDF and works out how much more memory a batch ten times as
 * large needs. The constructor writes one office per batch size, and the timed run prints the
 * smaller one in this process. For memory, the program starts itself again with a flag and an
 * office folder; the child prints its peak to standard output and the parent reads it. The program
 * must therefore offer its arguments to runReceiptMemoryChild at start-up.
 */
#include "receiptbench.h"

#include "officegenerator.h"

#include "billing/receiptnumbers.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "printing/printgrid.h"
#include "printing/receiptbatch.h"
#include "printing/ui/qtprinter.h"
#include "storage/datafiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>

namespace vendrel::bench {

namespace {

const char *const kChildFlag = "--receipt-memory";
constexpr int kTimedReceipts = 1000;
// Must equal kTimedReceipts or kManyReceipts, since the constructor writes offices of those two
// sizes only.
constexpr int kFewReceipts = 1000;
constexpr int kManyReceipts = 10000;

QString officeDir(const QString &dir, int subscribers)
{
    return QDir(dir).filePath(QStringLiteral("office%1").arg(subscribers));
}

// A settling batch of every subscriber in the office at dir, into a PDF file there.
void settleAndPrint(const QString &dir, const QDateTime &now)
{
    SystemClock clock;
    QtPrinter printer(Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a"))), clock, nullptr,
                      QtPrinter::Destination::PdfFolder);
    auto db = RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
    if (!db)
        fail(db.message());
    PrintGrid grid(6, 4);
    LocalFileSystem fileSystem;
    ReceiptNumbers numbers(fileSystem, QDir(dir).filePath(files::kReceiptCounter));
    const BatchRun run{true, OfficeGenerator::kMonthlyFee, QStringLiteral("管理员"), now, &numbers};
    const BatchResult result = printBatchReceipts(**db, grid, printer, run, {});
    if (result.outcome != BatchResult::Outcome::Printed)
        fail(QStringLiteral("receipts: ") + result.error.message());
    // One page per subscriber is expected: 1001 records less the system record make 1000 pages.
    if (result.printed.pages != (*db)->recordCount() - 1)
        fail(QStringLiteral("receipts: %1 pages for %2 subscribers").arg(result.printed.pages).arg((*db)->recordCount() - 1));
}

// The most memory this program image has held, in MB. Not getrusage: a child
// started by fork and exec reports at least its parent's peak there.
double peakSinceExecMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no /proc/self/status"));
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line "VmHWM: 51200 kB" loses its six-character label, is trimmed and split at the
        // space, and 51200 / 1024 gives 50 MB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0; // kB
    }
    fail(QStringLiteral("no VmHWM in /proc/self/status"));
}

// Peak memory in MB of a child that prints the batch of the office at dir.
double childPeakMb(const QString &program, const QString &dir)
{
    QProcess child;
    // The child's error messages pass through to this program's standard error, which leaves its
    // standard output for the figure alone.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QString::fromLatin1(kChildFlag), dir});
    // Waits up to 600,000 ms, ten minutes. A child that never started, crashed or returned a
    // non-zero code ends the run too.
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        fail(QStringLiteral("the receipt memory child failed"));
    bool ok = false;
    // The whole output must be one number; any other text the child printed would make the
    // conversion fail.
    const double mb = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (!ok)
        fail(QStringLiteral("the receipt memory child gave no figure"));
    return mb;
}

} // namespace

ReceiptBench::ReceiptBench(const QString &dir, const QString &program) : m_dir(dir), m_program(program)
{
    const QDateTime now(QDate(2009, 6, 15), QTime(9, 30));
    for (int subscribers : {kTimedReceipts, kManyReceipts}) {
        const QString office = officeDir(dir, subscribers);
        QDir().mkpath(office);
        check(OfficeGenerator(subscribers, now).writeSubscribers(QDir(office).filePath(files::kSubscribers)));
    }
}

std::vector<Measurement> ReceiptBench::measurements()
{
    return {
        {"receipts_batch_1000",
         [this] { settleAndPrint(officeDir(m_dir, kTimedReceipts), QDateTime(QDate(2009, 6, 15), QTime(9, 30))); },
         {}},
    };
}

void ReceiptBench::reportMemory() const
{
    // The timed run has settled the small office; settling it again prints the same pages.
    const double few = childPeakMb(m_program, officeDir(m_dir, kFewReceipts));
    const double many = childPeakMb(m_program, officeDir(m_dir, kManyReceipts));
    std::fprintf(stderr, "receipts: peak %.1f MB with %d receipts, %.1f MB with %d\n", few, kFewReceipts, many,
                 kManyReceipts);
    // The difference cancels what both children need regardless of batch size: peaks of 60.0 and
    // 75.0 MB give 15.0. The two peaks themselves go to standard error, apart from the result
    // line.
    std::printf("receipts_memory_mb %.1f - -\n", many - few);
    std::fflush(stdout);
}

std::optional<int> runReceiptMemoryChild(int argc, char **argv)
{
    if (argc < 3 || QByteArray(argv[1]) != kChildFlag)
        return std::nullopt;
    settleAndPrint(QString::fromLocal8Bit(argv[2]), QDateTime(QDate(2009, 6, 15), QTime(9, 30)));
    // Read after the batch is done, so the peak includes it.
    std::printf("%.1f\n", peakSinceExecMb());
    return 0;
}

} // namespace vendrel::bench
