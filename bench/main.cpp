// The benchmark: builds an office of N subscribers (default 100000) in a
// temporary folder and times the work the office depends on, one line each:
// `name ms baseline_ms ratio`, then the memory lines and `peak_rss_mb M`.
// Names after N run only those lines, to profile them (every group is still set
// up). To measure more, add a group of measurements below.
#include "backupbench.h"
#include "feebench.h"
#include "feesurveybench.h"
#include "journalbench.h"
#include "ledgerbench.h"
#include "listsbench.h"
#include "mainwindowbench.h"
#include "measurement.h"
#include "officegenerator.h"
#include "paymentbench.h"
#include "printingbench.h"
#include "receiptbench.h"
#include "remindersbench.h"
#include "restorebench.h"
#include "rolloverbench.h"
#include "statementbench.h"
#include "storagebench.h"
#include "subscribersbench.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace vendrel::bench;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (const std::optional<int> child = runReceiptMemoryChild(argc, argv))
        return *child;
    if (const std::optional<int> child = runOfficeMemoryChild(argc, argv))
        return *child;
    const int subscribers = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    const OfficeGenerator office(subscribers, QDateTime(QDate(2009, 6, 15), QTime(9, 30)));

    QStringList only;
    for (int i = 2; i < argc; ++i)
        only << QString::fromLocal8Bit(argv[i]);
    const auto in = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    // Each group is set up just before its lines and freed after them: the peak
    // memory is that of the largest piece of work, not of every group's office
    // held at once.
    const auto run = [&only](auto &&group) { runMeasurements(group.measurements(), only); };
    run(StorageBench(office, in("storage")));
    std::function<void()> officeMemory;
    {
        MainWindowBench mainWindow(office, in("mainwindow"));
        run(mainWindow);
        officeMemory = mainWindow.memoryReport(QCoreApplication::applicationFilePath());
    }
    run(SubscribersBench(office, in("subscribers")));
    run(ListsBench(office, in("lists")));
    run(PrintingBench(office, in("printing")));
    ReceiptBench receipts(in("receipts"), QCoreApplication::applicationFilePath());
    run(receipts);
    run(RemindersBench(office, in("reminders")));
    run(RolloverBench(office, in("rollover")));
    run(LedgerBench(office, in("ledger")));
    run(FeeBench(office, in("fees")));
    run(BackupBench(office, in("backup")));
    run(RestoreBench(office, in("restore")));
    run(PaymentBench(office, in("payments")));
    run(JournalBench(office, in("journal")));
    run(StatementBench(office, in("statements")));
    runMeasurements(feeSurveyMeasurements(), only);
    if (!only.isEmpty())
        return 0;
    receipts.reportMemory();
    officeMemory();
    std::printf("peak_rss_mb %.0f\n", peakRssMb());
    return 0;
}
