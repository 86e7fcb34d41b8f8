#include "backup/floppy.h"

#include "backup/backupsummary.h"
#include "backup/pairintake.h"
#include "billing/journal.h"
#include "storage/datafiles.h"
#include "storage/feetables.h"
#include "storage/journal.h"


namespace vendrel {

namespace {

// The pair being written to the drive, beside the one it is to replace.
const QString kDriveIncoming = QStringLiteral("xdgjnew.kvf");
// The drive's pair copied into the program directory, checked and swapped in from there.
const QString kImportIncoming = QStringLiteral("xdgjin.kvf");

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
    return removeSummary(fs, target);
}

// The drive's pair copied to kImportIncoming in the program directory and checked
// whole; the path of the copy, or why it is refused.
Result<QString> fetchDrivePair(FileSystem &fs, const Locations &where, const QString &liveMain, const QDateTime &now)
{
    if (!fs.isDir(where.driveA()))
        return driveMissing(where);
    for (const QString &name : {files::kSubscribers, files::kSubscribersMemo}) {
        if (!fs.exists(where.onDriveA(name)))
            return Status::error(StatusCode::NotFound, QStringLiteral("软盘上没有 %1").arg(name));
    }
    return fetchIncomingPair(fs, where, where.onDriveA(files::kSubscribers), kImportIncoming, liveMain, now,
                             {QStringLiteral("软盘上的"), QStringLiteral("导入")});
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
    Status copied = subscribers.copyTo(scratch, now);
    if (copied)
        copied = copyJournalTo(subscribers, scratch); // the journal and the fees travel with their records
    if (copied)
        copied = copyFeeTablesTo(subscribers, scratch);
    if (!copied)
        return failed(cannotWrite(kFloppyKvfFailed + QLatin1Char('\n') + copied.message()));
    if (!RecordDb::removeFiles(incoming))
        return failed(cannotWrite(kFloppyKvfFailed));
    if (Status room = makeRoomOnDrive(fs, prompts, where, pairSize(fs, scratch) + kIntentRoom); !room)
        return failed(room);
    if (!copyFlushed(fs, scratch, incoming))
        return failed(cannotWrite(kFloppyKvfFailed));
    if (!copyFlushed(fs, RecordDb::memoPathFor(scratch), RecordDb::memoPathFor(incoming)))
        return failed(cannotWrite(kFloppyEdtFailed));
    // The drive's summary goes with the pair it describes.
    if (Status removed = removeSummary(fs, target); !removed)
        return failed(cannotWrite(kFloppyKvfFailed + QLatin1Char('\n') + removed.message()));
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
    summarizeBackup(fs, target);
    return {};
}

ImportOutcome importFromFloppy(Office &office, FileSystem &fs, const Locations &where, const QDateTime &now,
                               const Office::SubscriberOpener &open)
{
    ImportOutcome outcome;
    const Result<QString> incoming = fetchDrivePair(fs, where, office.subscribers().path(), now);
    Status kept;
    // The office's history stays, and the import's entry goes in with the data it brings.
    Status noted = incoming.status();
    if (noted)
        noted = keepJournalIn(office.subscribers(), *incoming);
    if (noted)
        noted = [&] {
            Result<std::unique_ptr<RecordDb>> db = RecordDb::open(*incoming, ShareMode::Exclusive, OpenCheck::Header);
            return db ? recordAction(**db, JournalKind::FloppyImport, {office.settings().role, now},
                                     QStringLiteral("原有的资料在导入前备份中"))
                      : db.status();
        }();
    if (!noted) {
        if (incoming)
            RecordDb::removeFiles(*incoming);
        outcome.imported = noted;
    } else {
        const SwapOutcome swap = swapIn(office, fs, where, *incoming, kBeforeImportDir, open, outcome.reopened);
        outcome.imported = swap.swapped;
        kept = swap.kept;
    }
    if (outcome.imported) {
        outcome.message = kFloppyImported + (kept ? QStringLiteral("\n原有的资料已保存在“%1”文件夹中").arg(kBeforeImportDir)
                                                  : QStringLiteral("\n原有的资料没能另存到“%1”文件夹中: %2")
                                                        .arg(kBeforeImportDir, kept.message()));
    } else {
        outcome.message = kFloppyImportFailed + QLatin1Char('\n') + outcome.imported.message();
    }
    return outcome;
}

} // namespace vendrel
