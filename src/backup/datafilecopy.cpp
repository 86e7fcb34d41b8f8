#include "backup/datafilecopy.h"

#include "backup/backupsummary.h"
#include "storage/datafiles.h"
#include "storage/recorddb.h"

#include <QDir>
#include <QStringList>

namespace vendrel {

namespace {

bool isDatabaseMain(const QString &name)
{
    return name.endsWith(QStringLiteral(".kvf"));
}

// Opening a pair rolls back the journal a crash may have left; closing it again
// leaves both files consistent, so they can be copied as they are. The copies
// are checked whole afterwards, which checks these bytes.
Status settlePair(const QString &mainPath)
{
    return RecordDb::open(mainPath, ShareMode::Shared, OpenCheck::Header).status();
}

// The failures of one copy run, reported together.
class Failures {
public:
    void add(const Status &status)
    {
        if (m_first.isOk())
            m_first = status;
        m_lines << status.message();
    }
    void add(StatusCode code, const QString &message) { add(Status::error(code, message)); }
    bool any() const { return !m_lines.isEmpty(); }
    Status status() const { return any() ? Status::error(m_first.code(), m_lines.join(QLatin1Char('\n'))) : Status(); }

private:
    Status m_first;
    QStringList m_lines;
};

// Copies the data files into folder (emptied of an earlier attempt first) and flushes
// each copy to disk.
void copyDataFiles(FileSystem &fs, const Locations &where, const QString &folder, Failures &failures)
{
    QStringList unsettled; // both files of a pair that could not be opened
    for (const QString &name : files::dailyBackupFiles()) {
        const QString source = where.file(name);
        const QString target = QDir(folder).filePath(name);
        if (!fs.remove(target)) {
            failures.add(StatusCode::Io, QStringLiteral("无法删除上次未完成的备份文件 %1").arg(target));
            continue;
        }
        if (isDatabaseMain(name) && fs.exists(source)) {
            if (Status settled = settlePair(source); !settled) {
                unsettled << source << RecordDb::memoPathFor(source);
                failures.add(settled.code(), QStringLiteral("%1 无法备份: %2").arg(name, settled.message()));
            }
        }
        if (unsettled.contains(source) || !fs.exists(source))
            continue;
        if (!fs.copyFile(source, target) || !fs.syncFile(target))
            failures.add(StatusCode::Io, QStringLiteral("无法把 %1 复制到 %2").arg(name, folder));
    }
}

// Each copied pair must open as a pair: a backup that does not open is worse than
// none, because it is trusted. The subscriber pair's totals for its summary are
// taken while it is open, checked whole.
std::optional<PairTotals> checkCopiedPairs(const FileSystem &fs, const QString &folder, Failures &failures)
{
    std::optional<PairTotals> totals;
    for (const QString &name : files::dailyBackupFiles()) {
        const QString copy = QDir(folder).filePath(name);
        if (!isDatabaseMain(name) || !fs.exists(copy))
            continue;
        Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(copy, ShareMode::Shared);
        if (!opened) {
            failures.add(opened.code(), QStringLiteral("备份的 %1 无法打开: %2").arg(name, opened.message()));
            continue;
        }
        if (name == files::kSubscribers)
            if (const Result<PairTotals> examined = examineOpenPair(**opened); examined)
                totals = *examined;
    }
    return totals;
}

} // namespace

Status copyDataFilesChecked(FileSystem &fs, const Locations &where, const QString &folder)
{
    Failures failures;
    // A summary an earlier attempt left would describe other copies.
    const QString subscribers = QDir(folder).filePath(files::kSubscribers);
    if (Status removed = removeSummary(fs, subscribers); !removed)
        return removed;
    copyDataFiles(fs, where, folder, failures);
    std::optional<PairTotals> totals;
    if (!failures.any())
        totals = checkCopiedPairs(fs, folder, failures);
    if (!failures.any() && fs.exists(subscribers))
        summarizeBackup(fs, subscribers, totals);
    return failures.status();
}

} // namespace vendrel
