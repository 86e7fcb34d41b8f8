#include "startup/dailybackup.h"

#include "backup/datafilecopy.h"
#include "common/textconv.h"
#include "storage/datafiles.h"

#include <QDir>

namespace vendrel {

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
