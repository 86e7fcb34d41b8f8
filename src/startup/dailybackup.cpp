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
bool settlePair(const QString &mainPath)
{
    return RecordDb::open(mainPath, ShareMode::Shared).isOk();
}

} // namespace

void makeDailyBackup(FileSystem &fs, const Locations &where, const QDate &today)
{
    if (!fs.exists(where.file(files::kSubscribers)))
        return;
    const QString folder = where.file(dateText(today));
    if (fs.exists(folder) || !fs.makeDir(folder))
        return;

    QStringList unsettled; // both files of a pair that could not be opened
    for (const QString &name : files::dailyBackupFiles()) {
        const QString source = where.file(name);
        if (isDatabaseMain(name) && fs.exists(source) && !settlePair(source))
            unsettled << source << RecordDb::memoPathFor(source);
        if (unsettled.contains(source) || !fs.exists(source))
            continue;
        fs.copyFile(source, QDir(folder).filePath(name));
    }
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
