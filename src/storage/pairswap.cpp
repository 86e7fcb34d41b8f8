// Crash-safe replacement of a whole pair by another: the new pair is complete
// and on disk before an intent file names it; the renames follow, and an open of
// the target finishes a swap that a crash interrupted.
#include "storage/recorddb.h"

#include "common/gbk.h"
#include "platform/filesync.h"
#include "platform/filesystem.h"
#include "storage/recordsql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vendrel {

namespace {

void removeJournals(const QString &mainPath)
{
    QFile::remove(mainPath + QStringLiteral("-journal"));
    QFile::remove(RecordDb::memoPathFor(mainPath) + QStringLiteral("-journal"));
}

bool validSourceName(const QString &name, const QString &toMain)
{
    return name.endsWith(QStringLiteral(".kvf")) && name != QFileInfo(toMain).fileName()
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QStringLiteral("..");
}

} // namespace

QString swapIntentPath(const QString &toMain)
{
    return toMain + QStringLiteral(".swap");
}

Status replacePair(const QString &fromMain, const QString &toMain)
{
    const QFileInfo from(fromMain);
    const QFileInfo to(toMain);
    if (from.absolutePath() != to.absolutePath())
        return Status::error(QStringLiteral("替换文件必须在同一文件夹中"));
    if (!validSourceName(from.fileName(), toMain))
        return Status::error(QStringLiteral("无法用 %1 替换 %2").arg(fromMain, toMain));
    // An earlier swap into the target is finished first, so this one cannot be mixed with it.
    if (Status s = finishPendingSwaps(toMain); !s)
        return s;
    {
        // Opening rolls back a journal a crash may have left and proves the pair whole.
        Result<std::unique_ptr<RecordDb>> check = RecordDb::open(fromMain, ShareMode::Exclusive);
        if (!check)
            return check.status();
    }
    if (!syncFile(fromMain) || !syncFile(RecordDb::memoPathFor(fromMain)))
        return Status::error(QStringLiteral("无法写入磁盘: %1").arg(fromMain));
    const Result<QByteArray> name = gbk::encode(from.fileName());
    if (!name)
        return name.status();
    if (!LocalFileSystem().writeAll(swapIntentPath(toMain), *name))
        return Status::error(QStringLiteral("无法写入磁盘: %1").arg(swapIntentPath(toMain)));
    return finishPendingSwaps(toMain);
}

Status finishPendingSwaps(const QString &toMain)
{
    const QString intent = swapIntentPath(toMain);
    QFile file(intent);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return Status::error(QStringLiteral("无法读取 %1").arg(intent));
    const QString fromName = gbk::decode(file.readAll());
    file.close();
    if (!validSourceName(fromName, toMain))
        return Status::error(QStringLiteral("文件已损坏: %1").arg(intent));
    const QDir dir = QFileInfo(toMain).absoluteDir();
    const QString fromMain = dir.filePath(fromName);
    const QString fromMemo = RecordDb::memoPathFor(fromMain);
    const QString toMemo = RecordDb::memoPathFor(toMain);

    // The old pair is being discarded: a journal of it must never be played into the new one.
    removeJournals(toMain);
    removeJournals(fromMain);
    // Main file first, then memo file; a crash between leaves the memo to move at the next open.
    if (QFile::exists(fromMain) && !renameReplacing(fromMain, toMain))
        return Status::error(QStringLiteral("无法替换 %1").arg(toMain));
    if (QFile::exists(fromMemo) && !renameReplacing(fromMemo, toMemo))
        return Status::error(QStringLiteral("无法替换 %1").arg(toMemo));
    if (!syncDir(dir.path()) || !QFile::remove(intent) || !syncDir(dir.path()))
        return Status::error(QStringLiteral("无法写入磁盘: %1").arg(intent));
    return {};
}

} // namespace vendrel
