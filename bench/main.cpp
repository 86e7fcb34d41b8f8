// The benchmark: builds an office of N subscribers (default 100000) in a
// temporary folder and times the work the office depends on, one line each:
// `name ms baseline_ms ratio`, then the memory lines and `peak_rss_mb M`.
// Names after N run only those lines, to profile them.
// To measure more, add a group of measurements to the list below.
#include "backupbench.h"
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
#include "storagebench.h"
#include "subscribersbench.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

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

    StorageBench storage(office, dir.filePath(QStringLiteral("storage")));
    std::vector<Measurement> measurements = storage.measurements();
    const auto addGroup = [&measurements](std::vector<Measurement> group) {
        for (Measurement &m : group)
            measurements.push_back(std::move(m));
    };
    MainWindowBench mainWindow(office, dir.filePath(QStringLiteral("mainwindow")));
    addGroup(mainWindow.measurements());
    SubscribersBench subscribersGroup(office, dir.filePath(QStringLiteral("subscribers")));
    addGroup(subscribersGroup.measurements());
    ListsBench lists(office, dir.filePath(QStringLiteral("lists")));
    addGroup(lists.measurements());
    PrintingBench printing(office, dir.filePath(QStringLiteral("printing")));
    addGroup(printing.measurements());
    ReceiptBench receipts(dir.filePath(QStringLiteral("receipts")), QCoreApplication::applicationFilePath());
    addGroup(receipts.measurements());
    RemindersBench reminders(office, dir.filePath(QStringLiteral("reminders")));
    addGroup(reminders.measurements());
    RolloverBench rollover(office, dir.filePath(QStringLiteral("rollover")));
    addGroup(rollover.measurements());
    LedgerBench ledger(office, dir.filePath(QStringLiteral("ledger")));
    addGroup(ledger.measurements());
    BackupBench backup(office, dir.filePath(QStringLiteral("backup")));
    addGroup(backup.measurements());
    RestoreBench restore(office, dir.filePath(QStringLiteral("restore")));
    addGroup(restore.measurements());
    PaymentBench payments(office, dir.filePath(QStringLiteral("payments")));
    addGroup(payments.measurements());
    JournalBench journal(office, dir.filePath(QStringLiteral("journal")));
    addGroup(journal.measurements());
    addGroup(feeSurveyMeasurements());

    QStringList only;
    for (int i = 2; i < argc; ++i)
        only << QString::fromLocal8Bit(argv[i]);
    runMeasurements(measurements, only);
    if (!only.isEmpty())
        return 0;
    receipts.reportMemory();
    mainWindow.reportMemory(QCoreApplication::applicationFilePath());
    std::printf("peak_rss_mb %.0f\n", peakRssMb());
    return 0;
}
