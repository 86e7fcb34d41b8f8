/*
 * Makes the on-demand backup in two phases around closing the subscriber database. While it is
 * open, the tree cache is checked against the current records and rebuilt if need be; once it is
 * closed, replaceFolder fills a working folder with the note and the data files and swaps it in.
 * Failures of both phases end up in one status, while reopening is reported separately.
 */
#include "backup/ondemandbackup.h"

#include "backup/datafilecopy.h"
#include "backup/folderswap.h"
#include "common/gbk.h"
#include "common/textconv.h"
#include "storage/datafiles.h"
#include "subscribers/treecache.h"

#include <QDir>

namespace vendrel {

QString backupExplanation(const QDateTime &now)
{
    // Keep the wording within GBK: backUpNow encodes it, and a failed encoding fails the whole
    // backup.
    return QStringLiteral("每次的临时备份都会复盖上次的临时备份,也就是说此目录下的数据永远是最近一次的备份数据.最后备份的时间是")
           + dateText(now) + QLatin1Char(' ') + now.time().toString(QStringLiteral("HH:mm:ss"))
           + QStringLiteral(".除我以外呀，那几个文件全是哦 ＾＿＾,如果您想恢复到此备份数据状态,请退出本程序后,"
                            "复制本目录下的全部文件粘贴到主程序所在目录下,替换掉同名文件即可.如果您每天都有备份习惯,"
                            "您关闭程序时将会存储一些以不同日期为名的压缩包文件,可以恢复到任意一天的状态");
}

BackupOutcome backUpNow(Office &office, FileSystem &fs, const Locations &where, const QDateTime &now,
                        const Office::SubscriberOpener &open)
{
    BackupOutcome outcome;
    RecordDb &subscribers = office.subscribers();
    const int record = subscribers.recNo();
    // The tree cache is rewritten only from a tree built at the state now, and only
    // when the one there does not prove current; a stale one is never trusted anyway.
    const QString cache = where.file(files::kTreeCache);
    const QString villages = where.file(files::kVillages);
    const std::optional<TreeStamp> stamp = readTreeStamp(subscribers, fs, villages);
    Status tree;
    // The order matters: without a stamp there is nothing to dereference, so the tree is rebuilt.
    // A failure is only remembered here and does not stop the backup.
    if (!stamp || !loadTreeCache(fs, cache, *stamp))
        tree = readBrowsingContent(subscribers, fs, cache, villages).status();
    subscribers.go(record);
    // The folder's own files; anything else in it is the operator's and stays.
    const QStringList ownFiles = files::dailyBackupFiles() << files::kOnDemandBackupNote << files::kBackupSummary;
    outcome.reopened = office.withSubscribersClosed(
        [&](const QString &) {
            outcome.copies = replaceFolder(fs, where.file(files::kOnDemandBackupDir), [&](const QString &working) {
                const Result<QByteArray> note = gbk::encode(backupExplanation(now));
                const QString notePath = QDir(working).filePath(files::kOnDemandBackupNote);
                // An error returned here makes replaceFolder drop the working folder and leave the
                // earlier backup in place.
                if (!note || !fs.writeAll(notePath, *note))
                    return Status::error(StatusCode::Io, QStringLiteral("无法写入 %1").arg(notePath));
                return copyDataFilesChecked(fs, where, working);
            }, ownFiles);
        },
        open);
    // A copy failure outranks a tree failure. In the second branch copies holds an error although
    // the new backup is in place.
    if (!outcome.copies)
        outcome.copies = Status::error(outcome.copies.code(),
                                       QStringLiteral("这次随时备份没有完成，“%1”文件夹中仍是上一次的备份。\n%2")
                                           .arg(files::kOnDemandBackupDir, outcome.copies.message()));
    else if (!tree)
        outcome.copies = Status::error(tree.code(), QStringLiteral("备份已完成，但村名树缓存 %1 无法更新: %2")
                                                        .arg(files::kTreeCache, tree.message()));
    return outcome;
}

} // namespace vendrel
