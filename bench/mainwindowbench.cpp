/*
 * Times logging in, refreshing and stepping in a real main window, and measures the memory one
 * such window holds. The constructor prepares three folders: warm with the name index and the tree
 * cache, rebuild without the cache, and memory as a copy of warm. login_warm leaves its run in
 * m_warm, which refresh and step need. memoryReport() starts the program again with a flag; there
 * runOfficeMemoryChild() logs in through the static loginIn(), without a bench, and answers with
 * one number on standard output.
 */
#include "mainwindowbench.h"
#include "remindersbench.h"

#include "session/office.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/villageregistry.h"
#include "subscribers/subscriberlist.h"
#include "subscribers/treecache.h"
#include "subscribers/villagetree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <cstdio>

namespace vendrel::bench {

MainWindowBench::MainWindowBench(const OfficeGenerator &office, const QString &dir)
    : m_warmDir(QDir(dir).filePath(QStringLiteral("warm"))),
      m_rebuildDir(QDir(dir).filePath(QStringLiteral("rebuild"))),
      m_memoryDir(QDir(dir).filePath(QStringLiteral("memory")))
{
    QDir().mkpath(m_warmDir);
    QDir().mkpath(m_rebuildDir);
    check(office.writeOffice(m_warmDir));

    // The name index and the tree cache a previous run would have left; the
    // rebuilding office lacks only the cache.
    auto db = RecordDb::open(QDir(m_warmDir).filePath(files::kSubscribers));
    if (!db)
        fail(db.message());
    // Done before the copying below, so that the rebuilding office gets the index too.
    check((*db)->indexField(sub::Name));
    for (const QString &name : {files::kSubscribers, files::kSubscribersMemo, files::kSettings,
                                files::kSettingsMemo, files::kVillages}) {
        // QFile::copy does not overwrite: it also fails when the target exists, so the folder must
        // not hold these files yet.
        if (!QFile::copy(QDir(m_warmDir).filePath(name), QDir(m_rebuildDir).filePath(name)))
            fail(QStringLiteral("cannot copy ") + name);
    }
    const QString villages = QDir(m_warmDir).filePath(files::kVillages);
    // Read after indexField(), the last change made here to the warm database, and saved with the
    // tree below.
    const std::optional<TreeStamp> stamp = readTreeStamp(**db, m_files, villages);
    if (!stamp)
        fail(QStringLiteral("cannot read the state of the warm office"));
    const Result<QStringList> registered = readVillages(m_files, villages);
    if (!registered)
        fail(registered.message());
    const Result<SubscriberList> list = readSubscriberList(**db, true);
    if (!list)
        fail(list.message());
    const VillageTree tree = VillageTree::build(*registered, list->addresses);
    if (!saveTreeCache(m_files, QDir(m_warmDir).filePath(files::kTreeCache), tree, *stamp))
        fail(QStringLiteral("cannot write the tree cache"));
    // Closes the database, so that this process no longer holds it open while the folder is
    // copied.
    db->reset();
    // The warm office as the memory child finds it: the timed runs keep theirs open.
    QDir().mkpath(m_memoryDir);
    for (const QString &name : QDir(m_warmDir).entryList(QDir::Files)) {
        if (!QFile::copy(QDir(m_warmDir).filePath(name), QDir(m_memoryDir).filePath(name)))
            fail(QStringLiteral("cannot copy ") + name);
    }
}

MainWindowBench::~MainWindowBench() = default;

std::vector<Measurement> MainWindowBench::measurements()
{
    // Keeping each run in a member leaves the closing of its window out of the measured time; that
    // happens when the bench is destroyed.
    return {
        {"login_warm", [this] { m_warm = login(m_warmDir); }, {}},
        {"refresh", [this] {
             m_warm->window->refreshDisplay();
             QCoreApplication::processEvents();
         }, {}},
        {"step", [this] { step(); }, {}},
        {"login_rebuild", [this] { m_rebuilt = login(m_rebuildDir); }, {}},
    };
}

std::unique_ptr<MainWindowBench::Run> MainWindowBench::login(const QString &dir)
{
    return loginIn(dir, m_clock, m_prompts, m_files, m_printer);
}

std::unique_ptr<MainWindowBench::Run> MainWindowBench::loginIn(const QString &dir, Clock &clock, Prompts &prompts,
                                                              FileSystem &files, Printer &printer)
{
    // The window is built from run->services, so the Run must exist first. Its members are
    // destroyed in reverse order, the window before the services.
    auto run = std::make_unique<Run>(
        Services{clock, prompts, files, printer, Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a")))});
    run->window = std::make_unique<MainWindow>(run->services, RunSettings{Money::fromYuan(30), Money::fromYuan(100), {}, QStringLiteral("管理员")},
                                               nullptr, [] {});
    if (run->window->hasEnded())
        fail(QStringLiteral("the main window ended the run"));
    run->window->show();
    // The start-up reminders open the arrears list over the window; the operator closes it.
    closeNextTableWindow();
    QCoreApplication::processEvents();
    return run;
}

void MainWindowBench::step()
{
    auto *next = m_warm->window->findChild<QPushButton *>(QStringLiteral("nextButton"));
    // click() on a disabled button does nothing, so this is checked first to report the real
    // reason.
    if (!next || !next->isEnabled())
        fail(QStringLiteral("no next subscriber to step to"));
    const int before = m_warm->window->office().currentRecord();
    next->click();
    QCoreApplication::processEvents();
    if (m_warm->window->office().currentRecord() != before + 1)
        fail(QStringLiteral("the step did not move to the next subscriber"));
}

namespace {

const char *const kOfficeMemoryFlag = "--office-memory";

// The resident memory of this process now, in MB.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no /proc/self/status"));
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS: 204800 kB" loses its six-character label, is trimmed and cut at
        // the space; 204800 / 1024 gives 200 MB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0; // kB
    }
    fail(QStringLiteral("no VmRSS in /proc/self/status"));
}

} // namespace

std::function<void()> MainWindowBench::memoryReport(const QString &program) const
{
    // Holds its own copies of the program path and the folder instead of this, so destroying the
    // bench leaves it usable.
    return [program, dir = m_memoryDir] {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, {QString::fromLatin1(kOfficeMemoryFlag), dir});
        // waitForFinished() also gives false when the child could not start or took longer than
        // ten minutes; a child stopped by fail() shows as exit code 1.
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            fail(QStringLiteral("the office memory child failed"));
        bool ok = false;
        // The child must print nothing but the figure, as any other text would not convert.
        const double mb = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("the office memory child gave no figure"));
        std::printf("office_rss_mb %.0f - -\n", mb);
        std::fflush(stdout);
    };
}

std::optional<int> runOfficeMemoryChild(int argc, char **argv)
{
    if (argc < 3 || QByteArray(argv[1]) != kOfficeMemoryFlag)
        return std::nullopt;
    const QString dir = QString::fromLocal8Bit(argv[2]);
    SystemClock clock;
    NoPrompts prompts;
    LocalFileSystem files;
    QtPrinter printer{Locations({}, {}), clock, nullptr, QtPrinter::Destination::PdfFolder};
    // Declared last and so destroyed first, while the clock, prompts, files and printer it was
    // given still exist. It is still open when the memory is read.
    const std::unique_ptr<MainWindowBench::Run> run = MainWindowBench::loginIn(dir, clock, prompts, files, printer);
    // The display as the refresh line builds it: lists and tree.
    run->window->refreshDisplay();
    QCoreApplication::processEvents();
    std::printf("%.1f\n", residentMb());
    return 0;
}

} // namespace vendrel::bench
