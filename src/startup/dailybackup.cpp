#include "startup/dailybackup.h"

#include "common/textconv.h"
#include "storage/datafiles.h"
#include "storage/recorddb.h"

namespace vendrel {

namespace {

bool isDatabaseMain(const QString &name)
{
    return name.endsWith(QStringLiteral(".kvf"));
}

// Opening a pair rolls back the journal a crash may have left; closing it again
// leaves both files consistent, so they can be copied as they are.
Status settlePair(const QString &mainPath)
{
    return RecordDb::open(mainPath, ShareMode::Shared).status();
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
// none, because it is trusted.
void checkCopiedPairs(const FileSystem &fs, const QString &folder, Failures &failures)
{
    for (const QString &name : files::dailyBackupFiles()) {
        const QString copy = QDir(folder).filePath(name);
        if (!isDatabaseMain(name) || !fs.exists(copy))
            continue;
        if (const Status opened = RecordDb::open(copy, ShareMode::Shared).status(); !opened)
            failures.add(opened.code(), QStringLiteral("备份的 %1 无法打开: %2").arg(name, opened.message()));
    }
}

} // namespace

Status copyDataFilesChecked(FileSystem &fs, const Locations &where, const QString &folder)
{
    Failures failures;
    copyDataFiles(fs, where, folder, failures);
    if (!failures.any())
        checkCopiedPairs(fs, folder, failures);
    return failures.status();
}

Status makeDailyBackup(FileSystem &fs, const Locations &where, const QDate &today)
{
    if (!fs.exists(where.file(files::kSubscribers)))
        return {};
    // The dated folder exists only once a backup is complete: the day is done.
    const QString folder = where.file(dateText(today));
    if (fs.exists(folder))
        return {};
    const QString working = where.file(dateText(today) + QStringLiteral("未完成"));
    const auto unfinished = [](const Status &why) {
        return Status::error(why.code(), QStringLiteral("今天的自动备份没有完成,下次启动程序时会重新备份。\n") + why.message());
    };
    if (!fs.makeDir(working))
        return unfinished(Status::error(StatusCode::Io, QStringLiteral("无法建立备份文件夹 %1").arg(working)));
    if (Status copied = copyDataFilesChecked(fs, where, working); !copied)
        return unfinished(copied);
    if (!fs.syncDir(working) || !fs.rename(working, folder))
        return unfinished(Status::error(StatusCode::Io, QStringLiteral("无法完成备份文件夹 %1").arg(folder)));
    // The new name is on disk only once the program folder is flushed.
    if (!fs.syncDir(where.programDir()))
        return Status::error(StatusCode::Io, QStringLiteral("今天的自动备份 %1 无法写入磁盘").arg(folder));
    return {};
}

void archiveDailyBackups(FileSystem &fs, const Locations &where, const QDate &today)
{
    for (int month = 1; month <= 12; ++month) {
        const QString folder = where.file(QString::number(month));
        if (!fs.exists(folder))
            fs.makeDir(folder);
    }
    const int y = today.year();
    const int m = today.month();
    const QString monthFolder = where.file(QString::number(m));
    for (int day = today.day() - 1; day >= 1; --day) {
        // Named as the daily backup names its folder; days the month lacks never exist.
        const QString name = QStringLiteral("%1年%2月%3日").arg(y).arg(m).arg(day);
        fs.rename(where.file(name), QDir(monthFolder).filePath(name));
    }
}

} // namespace vendrel
