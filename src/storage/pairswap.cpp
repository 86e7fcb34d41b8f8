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

// Field lists agree in names, types and lengths.
bool sameFields(const FieldList &a, const FieldList &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].maxLength != b[i].maxLength)
            return false;
    return true;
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

bool swapPending(const QString &toMain)
{
    return QFile::exists(swapIntentPath(toMain));
}

Status replacePair(const QString &fromMain, const QString &toMain, OpenCheck fromCheck)
{
    const QFileInfo from(fromMain);
    const QFileInfo to(toMain);
    if (from.absolutePath() != to.absolutePath())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("替换文件必须在同一文件夹中"));
    if (!validSourceName(from.fileName(), toMain))
        return Status::error(StatusCode::RefusedInput, QStringLiteral("无法用 %1 替换 %2").arg(fromMain, toMain));
    // An earlier swap into the target is finished first, so this one cannot be mixed with it.
    if (Status s = finishPendingSwaps(toMain); !s)
        return s;
    {
        // Opening rolls back a journal a crash may have left and proves the pair whole.
        Result<std::unique_ptr<RecordDb>> check = RecordDb::open(fromMain, ShareMode::Exclusive, fromCheck);
        if (!check)
            return check.status();
        // What would stop the swap once its intent is written stops it now: a live
        // pair that is in use, damaged or of other fields.
        if (QFile::exists(toMain) || QFile::exists(RecordDb::memoPathFor(toMain))) {
            Result<std::unique_ptr<RecordDb>> live = RecordDb::open(toMain, ShareMode::Exclusive, OpenCheck::Header);
            if (!live)
                return live.status();
            if (!sameFields((*live)->fields(), (*check)->fields()))
                return Status::error(StatusCode::RefusedInput, QStringLiteral("%1 的字段与 %2 不符").arg(fromMain, toMain));
        }
    }
    if (!syncFile(fromMain) || !syncFile(RecordDb::memoPathFor(fromMain)))
        return Status::error(StatusCode::Io, QStringLiteral("无法写入磁盘: %1").arg(fromMain));
    const Result<QByteArray> name = gbk::encode(from.fileName());
    if (!name)
        return name.status();
    if (!LocalFileSystem().writeAll(swapIntentPath(toMain), *name))
        return Status::error(StatusCode::Io, QStringLiteral("无法写入磁盘: %1").arg(swapIntentPath(toMain)));
    return finishPendingSwaps(toMain, OpenCheck::Header); // the pairs were opened just now
}

Status finishPendingSwaps(const QString &toMain, OpenCheck incomingCheck)
{
    const QString intent = swapIntentPath(toMain);
    QFile file(intent);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return Status::error(StatusCode::Io, QStringLiteral("无法读取 %1").arg(intent));
    const QString fromName = gbk::decode(file.readAll());
    file.close();
    // Nothing is renamed unless it is sure to give a whole pair of the same layout;
    // otherwise the live pair stays as it is and every open reports why.
    const auto refuse = [&](const QString &why) {
        return Status::error(StatusCode::Damaged,
                             QStringLiteral("%1 处有一次未完成的文件替换无法完成: %2\n原有数据未作改动；"
                                            "删除文件 %3 后即可照旧使用原有数据。")
                                 .arg(toMain, why, intent));
    };
    if (!validSourceName(fromName, toMain))
        return refuse(QStringLiteral("文件已损坏: %1").arg(intent));
    const QDir dir = QFileInfo(toMain).absoluteDir();
    const QString fromMain = dir.filePath(fromName);
    const QString fromMemo = RecordDb::memoPathFor(fromMain);
    const QString toMemo = RecordDb::memoPathFor(toMain);

    if (QFile::exists(fromMain)) {
        // Nothing renamed yet: the new pair must open whole, with the live pair's field list.
        Result<std::unique_ptr<RecordDb>> incoming = RecordDb::openPair(fromMain, fromMemo, ShareMode::Exclusive, incomingCheck);
        if (!incoming)
            return refuse(incoming.message());
        if (QFile::exists(toMain) || QFile::exists(toMemo)) {
            Result<std::unique_ptr<RecordDb>> live = RecordDb::openPair(toMain, toMemo, ShareMode::Exclusive, OpenCheck::Header);
            if (!live) // damaged files are never replaced unasked, nor files another program holds
                return refuse(live.message());
            if (!sameFields((*live)->fields(), (*incoming)->fields()))
                return refuse(QStringLiteral("%1 的字段与原数据不符").arg(fromMain));
        }
    } else if (QFile::exists(fromMemo)) {
        // The main file has moved: it must make a whole pair with the memo file still to move.
        Result<std::unique_ptr<RecordDb>> incoming = RecordDb::openPair(toMain, fromMemo, ShareMode::Exclusive, incomingCheck);
        if (!incoming)
            return refuse(incoming.message());
    }

    // The old pair is being discarded: a journal of it must never be played into the new one.
    removeJournals(toMain);
    removeJournals(fromMain);
    // Main file first, then memo file; a crash between leaves the memo to move at the next open.
    if (QFile::exists(fromMain) && !renameReplacing(fromMain, toMain))
        return Status::error(StatusCode::Io, QStringLiteral("无法替换 %1").arg(toMain));
    if (QFile::exists(fromMemo) && !renameReplacing(fromMemo, toMemo))
        return Status::error(StatusCode::Io, QStringLiteral("无法替换 %1").arg(toMemo));
    if (!syncDir(dir.path()) || !QFile::remove(intent) || !syncDir(dir.path()))
        return Status::error(StatusCode::Io, QStringLiteral("无法写入磁盘: %1").arg(intent));
    return {};
}

} // namespace vendrel
