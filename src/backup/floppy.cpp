#include "backup/floppy.h"

#include "backup/folderswap.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"
#include "storage/subscriberdb.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace vendrel {

namespace {

// The pair being written to the drive, beside the one it is to replace.
const QString kDriveIncoming = QStringLiteral("xdgjnew.kvf");
// The drive's pair copied into the program directory, checked and swapped in from there.
const QString kImportIncoming = QStringLiteral("xdgjin.kvf");
// Room for the few bytes of the swap's intent file: one cluster.
constexpr qint64 kIntentRoom = 4096;

bool copyFlushed(FileSystem &fs, const QString &from, const QString &to)
{
    return fs.remove(to) && fs.copyFile(from, to) && fs.syncFile(to);
}

Status refusal(const QString &why)
{
    return Status::error(StatusCode::RefusedInput, why);
}

// Both files of a pair, in bytes; a missing file counts 0.
qint64 pairSize(const FileSystem &fs, const QString &mainPath)
{
    return std::max<qint64>(fs.size(mainPath), 0) + std::max<qint64>(fs.size(RecordDb::memoPathFor(mainPath)), 0);
}

QString kilobytes(qint64 bytes)
{
    return QStringLiteral("%1 KB").arg((std::max<qint64>(bytes, 0) + 1023) / 1024);
}

Status driveMissing(const Locations &where)
{
    return Status::error(StatusCode::NotFound,
                         QStringLiteral("找不到软盘驱动器或文件夹 %1，请插好软盘后再试").arg(where.driveA()));
}

// Room on the drive for the new pair. Without room beside the old pair the
// operator may have the old pair removed first; false (with the message) when
// the export must stop.
Status makeRoomOnDrive(FileSystem &fs, Prompts &prompts, const Locations &where, qint64 needed)
{
    const qint64 free = fs.freeSpace(where.driveA());
    if (free < 0 || free >= needed)
        return {};
    const QString target = where.onDriveA(files::kSubscribers);
    const qint64 old = pairSize(fs, target);
    if (free + old < needed)
        return Status::error(StatusCode::Io, QStringLiteral("软盘空间不足，没有备份：需要 %1 的空间，软盘上只有 %2，"
                                                            "删去软盘上原有的资料也只有 %3。请换一张软盘后再试")
                                                 .arg(kilobytes(needed), kilobytes(free), kilobytes(free + old)));
    const QString question =
        QStringLiteral("软盘上的空间不够同时放下原有的资料和这次的资料：需要 %1，现有 %2。\n"
                       "是否直接覆盖软盘上原有的资料？覆盖时先删去原有的资料，写完之前软盘上没有一份完整的资料。")
            .arg(kilobytes(needed), kilobytes(free));
    if (!prompts.plainQuestion(question))
        return Status::error(StatusCode::Io, QStringLiteral("没有备份：软盘上需要 %1 的空间，现有 %2。请换一张有足够空间的软盘后再试")
                                                 .arg(kilobytes(needed), kilobytes(free)));
    if (!RecordDb::removeFiles(target))
        return Status::error(StatusCode::Io, kFloppyKvfFailed + QStringLiteral("\n无法删除软盘上原有的资料 %1").arg(target));
    return {};
}

// The whole check of the drive's pair, on its copy at incoming: as a subscriber
// database of this program it opens, reads to the last memo text and has its
// system record; then it is stamped as made now and opened once as the program's
// own opener opens it (with its index), so an accepted import always opens.
Status checkCopy(FileSystem &fs, const QString &incoming, const QDateTime &now)
{
    {
        const Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(incoming, ShareMode::Exclusive);
        if (!opened)
            return Status::error(opened.code(), QStringLiteral("软盘上的资料不能导入: %1").arg(opened.message()));
        RecordDb &db = **opened;
        if (Status layout = checkSubscriberLayout(db); !layout)
            return layout;
        if (Status read = db.readEveryRecord(); !read)
            return Status::error(read.code(), QStringLiteral("软盘上的资料已损坏: %1").arg(read.message()));
        if (!db.go(1) || !db.text(sub::Name).isEmpty())
            return refusal(QStringLiteral("软盘上的用户数据库没有系统记录"));
        // The login refuses a subscriber database older than the settings database
        // (a deleted password file); a pair brought in counts from when it came.
        if (Status stamped = db.setCreated(now); !stamped)
            return stamped;
    }
    const Result<std::unique_ptr<RecordDb>> asTheProgramOpens = openSubscriberDatabase(fs, incoming, now, OpenCheck::Header);
    return asTheProgramOpens.status();
}

// Copies the drive's pair to kImportIncoming in the program directory and checks
// the copy whole; the path of the copy, or why it is refused. What it refuses
// leaves nothing behind.
Result<QString> fetchDrivePair(FileSystem &fs, const Locations &where, const QString &liveMain, const QDateTime &now)
{
    if (!fs.isDir(where.driveA()))
        return driveMissing(where);
    const QString driveMain = where.onDriveA(files::kSubscribers);
    const QString driveMemo = where.onDriveA(files::kSubscribersMemo);
    for (const QString &name : {files::kSubscribers, files::kSubscribersMemo}) {
        if (!fs.exists(where.onDriveA(name)))
            return Status::error(StatusCode::NotFound, QStringLiteral("软盘上没有 %1").arg(name));
    }
    // From the headers alone: a file of zeros or one padded with empty pages is never copied.
    if (Status whole = RecordDb::checkIncoming(driveMain); !whole)
        return Status::error(whole.code(), QStringLiteral("软盘上的资料不能导入: %1").arg(whole.message()));
    // The copy, and the replaced pair kept in 导入前备份, are written before anything goes.
    const qint64 incomingSize = pairSize(fs, driveMain);
    const qint64 keptSize = pairSize(fs, liveMain);
    const qint64 free = fs.freeSpace(where.programDir());
    if (free >= 0 && free < incomingSize + keptSize + kIntentRoom)
        return Status::error(StatusCode::Io,
                             QStringLiteral("程序所在的磁盘空间不足，没有导入：需要 %1 的空间（软盘上的资料 %2，另存原有的资料 %3），"
                                            "现有 %4。请先腾出磁盘空间")
                                 .arg(kilobytes(incomingSize + keptSize + kIntentRoom), kilobytes(incomingSize),
                                      kilobytes(keptSize), kilobytes(free)));

    const QString incoming = where.file(kImportIncoming);
    const QString incomingMemo = RecordDb::memoPathFor(incoming);
    if (!RecordDb::removeFiles(incoming))
        return Status::error(StatusCode::Io, QStringLiteral("无法删除上次留下的 %1").arg(incoming));
    if (!copyFlushed(fs, driveMain, incoming) || !copyFlushed(fs, driveMemo, incomingMemo)) {
        RecordDb::removeFiles(incoming); // a partial copy is of no use
        return Status::error(StatusCode::Io, QStringLiteral("无法把软盘上的 %1 和 %2 复制到程序所在的文件夹 %3")
                                                 .arg(driveMain, driveMemo, where.programDir()));
    }
    Status checked = checkCopy(fs, incoming, now);
    if (!checked) {
        RecordDb::removeFiles(incoming); // refused: the scratch copy goes
        // The operator knows the files on the drive, not the copy.
        QString why = checked.message();
        why.replace(incoming, driveMain).replace(incomingMemo, driveMemo);
        return Status::error(checked.code(), why);
    }
    return incoming;
}

// The live pair copied into folder.
Status copyPairInto(FileSystem &fs, const QString &liveMain, const QString &folder)
{
    for (const QString &from : {liveMain, RecordDb::memoPathFor(liveMain)}) {
        const QString to = QDir(folder).filePath(QFileInfo(from).fileName());
        if (!copyFlushed(fs, from, to))
            return Status::error(StatusCode::Io, QStringLiteral("无法把 %1 保存到 %2").arg(from, kBeforeImportDir));
    }
    return {};
}

} // namespace

Status exportToFloppy(RecordDb &subscribers, FileSystem &fs, Prompts &prompts, const Locations &where,
                      const QDateTime &now)
{
    if (!fs.isDir(where.driveA()))
        return driveMissing(where);
    const QString scratch = where.file(files::kFloppyScratch);
    const QString target = where.onDriveA(files::kSubscribers);
    const QString incoming = where.onDriveA(kDriveIncoming);
    // Every failure takes back what this export wrote.
    const auto failed = [&](const Status &why) {
        RecordDb::removeFiles(incoming);
        RecordDb::removeFiles(scratch);
        return Status::error(why.isOk() ? StatusCode::Io : why.code(), why.message());
    };
    const auto cannotWrite = [](const QString &message) { return Status::error(StatusCode::Io, message); };

    const qint64 liveSize = pairSize(fs, subscribers.path());
    const qint64 programFree = fs.freeSpace(where.programDir());
    if (programFree >= 0 && programFree < liveSize)
        return cannotWrite(kFloppyKvfFailed + QStringLiteral("\n程序所在的磁盘空间不足：备份时要先在程序所在的文件夹中写一份资料，"
                                                             "需要 %1 的空间，现有 %2")
                                                  .arg(kilobytes(liveSize), kilobytes(programFree)));
    if (Status copied = subscribers.copyTo(scratch, now); !copied)
        return failed(cannotWrite(kFloppyKvfFailed + QLatin1Char('\n') + copied.message()));
    if (!RecordDb::removeFiles(incoming))
        return failed(cannotWrite(kFloppyKvfFailed));
    if (Status room = makeRoomOnDrive(fs, prompts, where, pairSize(fs, scratch) + kIntentRoom); !room)
        return failed(room);
    if (!copyFlushed(fs, scratch, incoming))
        return failed(cannotWrite(kFloppyKvfFailed));
    if (!copyFlushed(fs, RecordDb::memoPathFor(scratch), RecordDb::memoPathFor(incoming)))
        return failed(cannotWrite(kFloppyEdtFailed));
    // Checks the pair written to the drive, then renames it into place.
    Status placed = replacePair(incoming, target);
    if (!placed && placed.code() != StatusCode::Locked && RecordDb::open(incoming, ShareMode::Exclusive).isOk()) {
        // The new pair is whole, so what stopped the swap is the drive's old pair
        // (damaged, foreign, of other fields, a swap that cannot finish), which the
        // operator agreed to overwrite. What cannot be removed fails the swap again.
        RecordDb::removeFiles(target);
        placed = replacePair(incoming, target);
    }
    if (!placed)
        return failed(cannotWrite(kFloppyKvfFailed));
    // Both files are on the drive: the scratch pair has done its work. One that
    // cannot be removed is replaced by the next export.
    RecordDb::removeFiles(scratch);
    return {};
}

ImportOutcome importFromFloppy(Office &office, FileSystem &fs, const Locations &where, const QDateTime &now,
                               const Office::SubscriberOpener &open)
{
    ImportOutcome outcome;
    const Result<QString> incoming = fetchDrivePair(fs, where, office.subscribers().path(), now);
    Status kept;
    bool replaced = false;
    if (!incoming) {
        outcome.imported = incoming.status();
    } else {
        outcome.reopened = office.withSubscribersClosed(
            [&](const QString &liveMain) {
                // The replaced pair goes into 导入前备份 only with a swap that has
                // happened: a failed one leaves the folder's earlier content.
                Status swapped;
                kept = replaceFolder(fs, where.file(kBeforeImportDir), [&](const QString &working) {
                    if (Status copied = copyPairInto(fs, liveMain, working); !copied)
                        return copied;
                    swapped = replacePair(*incoming, liveMain, OpenCheck::Header); // checked whole on arrival
                    // A swap once begun is finished by the next open: its old pair must be kept.
                    replaced = swapped || swapPending(liveMain);
                    return replaced ? Status() : swapped;
                });
                if (replaced) {
                    // The tree of the replaced database; its stamp would refuse it anyway.
                    fs.remove(where.file(files::kTreeCache));
                } else {
                    RecordDb::removeFiles(*incoming);
                    outcome.imported = kept;
                }
            },
            open);
    }
    if (outcome.imported) {
        outcome.message = kFloppyImported + (kept ? QStringLiteral("\n原有的资料已保存在“%1”文件夹中").arg(kBeforeImportDir)
                                                  : QStringLiteral("\n原有的资料没能另存到“%1”文件夹中: %2")
                                                        .arg(kBeforeImportDir, kept.message()));
        // A record number of the replaced database names no household of this one.
        if (outcome.reopened)
            office.setCurrentRecord(Office::kFirstSubscriber);
    } else {
        outcome.message = kFloppyImportFailed + QLatin1Char('\n') + outcome.imported.message();
    }
    return outcome;
}

} // namespace vendrel
