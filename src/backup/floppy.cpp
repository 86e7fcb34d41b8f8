#include "backup/floppy.h"

#include "backup/folderswap.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"

#include <QDir>
#include <QFileInfo>

namespace vendrel {

namespace {

// The pair being written to the drive, beside the one it is to replace.
const QString kDriveIncoming = QStringLiteral("xdgjnew.kvf");
// The drive's pair copied into the program directory, checked and swapped in from there.
const QString kImportIncoming = QStringLiteral("xdgjin.kvf");

bool copyFlushed(FileSystem &fs, const QString &from, const QString &to)
{
    return fs.remove(to) && fs.copyFile(from, to) && fs.syncFile(to);
}

Status refusal(const QString &why)
{
    return Status::error(StatusCode::RefusedInput, why);
}

// Copies the drive's pair to kImportIncoming in the program directory and proves the
// copy a whole subscriber database; the path of the copy, or why it is refused.
Result<QString> fetchDrivePair(FileSystem &fs, const Locations &where)
{
    const QString driveMain = where.onDriveA(files::kSubscribers);
    const QString driveMemo = where.onDriveA(files::kSubscribersMemo);
    for (const QString &name : {files::kSubscribers, files::kSubscribersMemo}) {
        if (!fs.exists(where.onDriveA(name)))
            return Status::error(StatusCode::NotFound, QStringLiteral("软盘上没有 %1").arg(name));
    }
    const QString incoming = where.file(kImportIncoming);
    if (!RecordDb::removeFiles(incoming))
        return Status::error(StatusCode::Io, QStringLiteral("无法删除上次留下的 %1").arg(incoming));
    if (!copyFlushed(fs, driveMain, incoming) || !copyFlushed(fs, driveMemo, RecordDb::memoPathFor(incoming))) {
        RecordDb::removeFiles(incoming); // a partial copy is of no use
        return Status::error(StatusCode::Io, QStringLiteral("无法读取软盘上的 %1 和 %2").arg(files::kSubscribers, files::kSubscribersMemo));
    }
    Status checked;
    {
        const Result<std::unique_ptr<RecordDb>> db = RecordDb::open(incoming, ShareMode::Exclusive);
        if (!db) {
            checked = Status::error(db.code(), QStringLiteral("软盘上的资料已损坏或不成对: %1").arg(db.message()));
        } else if (!hasSubscriberLayout(**db)) {
            checked = refusal(QStringLiteral("软盘上的 %1 不是本系统的用户数据库（字段不符）").arg(files::kSubscribers));
        } else {
            RecordDb &d = **db;
            const bool systemRecord = d.go(1) && d.text(sub::Name).isEmpty();
            if (!d.readStatus())
                checked = Status::error(d.readStatus().code(), QStringLiteral("软盘上的资料已损坏: %1").arg(d.readStatus().message()));
            else if (!systemRecord)
                checked = refusal(QStringLiteral("软盘上的用户数据库没有系统记录"));
        }
    }
    if (!checked) {
        RecordDb::removeFiles(incoming); // refused: the scratch copy goes
        return checked;
    }
    return incoming;
}

// The live pair copied into 导入前备份, replacing the copy of the previous import.
Status keepReplacedPair(FileSystem &fs, const Locations &where, const QString &liveMain)
{
    return replaceFolder(fs, where.file(kBeforeImportDir), [&](const QString &working) {
        for (const QString &from : {liveMain, RecordDb::memoPathFor(liveMain)}) {
            const QString to = QDir(working).filePath(QFileInfo(from).fileName());
            if (!copyFlushed(fs, from, to))
                return Status::error(StatusCode::Io, QStringLiteral("无法把 %1 保存到 %2").arg(from, kBeforeImportDir));
        }
        return Status();
    });
}

} // namespace

Status exportToFloppy(RecordDb &subscribers, FileSystem &fs, const Locations &where, const QDateTime &now)
{
    const QString scratch = where.file(files::kFloppyScratch);
    const QString target = where.onDriveA(files::kSubscribers);
    const QString incoming = where.onDriveA(kDriveIncoming);
    const auto failed = [](const Status &why, const QString &message) {
        return Status::error(why.isOk() ? StatusCode::Io : why.code(), message);
    };
    if (Status copied = subscribers.copyTo(scratch, now); !copied)
        return failed(copied, kFloppyKvfFailed);
    if (!RecordDb::removeFiles(incoming) || !copyFlushed(fs, scratch, incoming))
        return failed({}, kFloppyKvfFailed);
    if (!copyFlushed(fs, RecordDb::memoPathFor(scratch), RecordDb::memoPathFor(incoming)))
        return failed({}, kFloppyEdtFailed);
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
        return failed(placed, kFloppyKvfFailed);
    // Both files are on the drive: the scratch pair has done its work. One that
    // cannot be removed is replaced by the next export.
    RecordDb::removeFiles(scratch);
    return {};
}

ImportOutcome importFromFloppy(Office &office, FileSystem &fs, const Locations &where,
                               const Office::SubscriberOpener &open)
{
    ImportOutcome outcome;
    const Result<QString> incoming = fetchDrivePair(fs, where);
    if (!incoming) {
        outcome.imported = incoming.status();
    } else {
        outcome.reopened = office.withSubscribersClosed(
            [&](const QString &liveMain) {
                outcome.imported = keepReplacedPair(fs, where, liveMain);
                if (outcome.imported)
                    outcome.imported = replacePair(*incoming, liveMain);
                if (outcome.imported) {
                    // The tree of the replaced database; its stamp would refuse it anyway.
                    fs.remove(where.file(files::kTreeCache));
                }
            },
            open);
    }
    if (outcome.imported) {
        outcome.message = kFloppyImported + QStringLiteral("\n原有的资料已保存在“%1”文件夹中").arg(kBeforeImportDir);
        // A record number of the replaced database names no household of this one.
        if (outcome.reopened)
            office.setCurrentRecord(Office::kFirstSubscriber);
    } else {
        outcome.message = kFloppyImportFailed + QLatin1Char('\n') + outcome.imported.message();
    }
    return outcome;
}

} // namespace vendrel
