#include "backup/pairintake.h"

#include "backup/backupsummary.h"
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

Status refusal(const QString &why)
{
    return Status::error(StatusCode::RefusedInput, why);
}

// The whole check of an incoming pair, on its copy: as a subscriber database of
// this program it opens, reads to the last memo text and has its system record;
// then it is stamped as made now and opened once as the program's own opener
// opens it (with its index), so an accepted pair always opens.
Status checkCopy(FileSystem &fs, const QString &incoming, const QDateTime &now, const IntakeWords &words)
{
    {
        const Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(incoming, ShareMode::Exclusive);
        if (!opened)
            return Status::error(opened.code(),
                                 QStringLiteral("%1资料不能%2: %3").arg(words.source, words.action, opened.message()));
        RecordDb &db = **opened;
        if (Status layout = checkSubscriberLayout(db); !layout)
            return layout;
        if (Status read = db.readEveryRecord(); !read)
            return Status::error(read.code(), QStringLiteral("%1资料已损坏: %2").arg(words.source, read.message()));
        if (!db.go(1) || !db.text(sub::Name).isEmpty())
            return refusal(QStringLiteral("%1用户数据库没有系统记录").arg(words.source));
        // The login refuses a subscriber database older than the settings database
        // (a deleted password file); a pair brought in counts from when it came.
        if (Status stamped = db.setCreated(now); !stamped)
            return stamped;
    }
    const Result<std::unique_ptr<RecordDb>> asTheProgramOpens = openSubscriberDatabase(fs, incoming, now, OpenCheck::Header);
    return asTheProgramOpens.status();
}

// The files a kept folder's content is made of; anything else there is the operator's.
const QStringList kKeptFiles{files::kSubscribers, files::kSubscribersMemo, files::kBackupSummary};

// The files of the live pair copied into folder (a damaged pair may lack one),
// with their summary when they sum.
Status copyPairInto(FileSystem &fs, const QString &liveMain, const QString &folder)
{
    for (const QString &from : {liveMain, RecordDb::memoPathFor(liveMain)}) {
        if (!fs.exists(from))
            continue;
        const QString to = QDir(folder).filePath(QFileInfo(from).fileName());
        if (!copyFlushed(fs, from, to))
            return Status::error(StatusCode::Io,
                                 QStringLiteral("无法把 %1 保存到 %2").arg(from, QFileInfo(folder).fileName()));
    }
    summarizeBackup(fs, QDir(folder).filePath(QFileInfo(liveMain).fileName()));
    return {};
}

} // namespace

bool copyFlushed(FileSystem &fs, const QString &from, const QString &to)
{
    return fs.remove(to) && fs.copyFile(from, to) && fs.syncFile(to);
}

qint64 pairSize(const FileSystem &fs, const QString &mainPath)
{
    return std::max<qint64>(fs.size(mainPath), 0) + std::max<qint64>(fs.size(RecordDb::memoPathFor(mainPath)), 0);
}

QString kilobytes(qint64 bytes)
{
    return QStringLiteral("%1 KB").arg((std::max<qint64>(bytes, 0) + 1023) / 1024);
}

Result<QString> fetchIncomingPair(FileSystem &fs, const Locations &where, const QString &sourceMain,
                                  const QString &scratchName, const QString &liveMain, const QDateTime &now,
                                  const IntakeWords &words)
{
    const QString sourceMemo = RecordDb::memoPathFor(sourceMain);
    // From the headers alone: a file of zeros or one padded with empty pages is never copied.
    if (Status whole = RecordDb::checkIncoming(sourceMain); !whole)
        return Status::error(whole.code(), QStringLiteral("%1资料不能%2: %3").arg(words.source, words.action, whole.message()));
    // The copy, and the replaced pair kept beside it, are written before anything goes.
    const qint64 incomingSize = pairSize(fs, sourceMain);
    const qint64 keptSize = pairSize(fs, liveMain);
    const qint64 free = fs.freeSpace(where.programDir());
    if (free >= 0 && free < incomingSize + keptSize + kIntentRoom)
        return Status::error(StatusCode::Io,
                             QStringLiteral("程序所在的磁盘空间不足，没有%1：需要 %2 的空间（%3资料 %4，另存原有的资料 %5），"
                                            "现有 %6。请先腾出磁盘空间")
                                 .arg(words.action, kilobytes(incomingSize + keptSize + kIntentRoom), words.source,
                                      kilobytes(incomingSize), kilobytes(keptSize), kilobytes(free)));

    const QString incoming = where.file(scratchName);
    const QString incomingMemo = RecordDb::memoPathFor(incoming);
    if (!RecordDb::removeFiles(incoming))
        return Status::error(StatusCode::Io, QStringLiteral("无法删除上次留下的 %1").arg(incoming));
    if (!copyFlushed(fs, sourceMain, incoming) || !copyFlushed(fs, sourceMemo, incomingMemo)) {
        RecordDb::removeFiles(incoming); // a partial copy is of no use
        return Status::error(StatusCode::Io, QStringLiteral("无法把%1 %2 和 %3 复制到程序所在的文件夹 %4")
                                                 .arg(words.source, sourceMain, sourceMemo, where.programDir()));
    }
    Status checked = checkCopy(fs, incoming, now, words);
    if (!checked) {
        RecordDb::removeFiles(incoming); // refused: the scratch copy goes
        // The operator knows the files at the source, not the copy.
        QString why = checked.message();
        why.replace(incoming, sourceMain).replace(incomingMemo, sourceMemo);
        return Status::error(checked.code(), why);
    }
    return incoming;
}

namespace {

// Whether the live pair can be replaced by the pair swap, which refuses a target
// that does not open with the header checks (damaged files are never replaced unasked).
bool liveOpens(const FileSystem &fs, const QString &liveMain)
{
    if (!fs.exists(liveMain) && !fs.exists(RecordDb::memoPathFor(liveMain)))
        return true;
    const Result<std::unique_ptr<RecordDb>> live = RecordDb::open(liveMain, ShareMode::Exclusive, OpenCheck::Header);
    return live.isOk() || live.code() == StatusCode::Locked;
}

// A live pair that does not open, replaced at the operator's request: only once
// its files are safe in keptFolder is it removed (memo file first, so an
// interruption leaves a pair that is refused, never one that looks new) and the
// incoming pair swapped into the empty place. Should that swap fail, the kept
// files are put back.
SwapOutcome replaceDamaged(FileSystem &fs, const Locations &where, const QString &incoming, const QString &liveMain,
                           const QString &keptFolder)
{
    SwapOutcome outcome;
    const QString folder = where.file(keptFolder);
    outcome.kept = replaceFolder(fs, folder, [&](const QString &working) { return copyPairInto(fs, liveMain, working); },
                                 kKeptFiles);
    if (!outcome.kept) {
        RecordDb::removeFiles(incoming);
        outcome.swapped = outcome.kept;
        return outcome;
    }
    const QString liveMemo = RecordDb::memoPathFor(liveMain);
    if (fs.remove(liveMemo) && fs.remove(liveMain)) {
        outcome.swapped = replacePair(incoming, liveMain, OpenCheck::Header); // checked whole on arrival
        if (outcome.swapped || swapPending(liveMain)) {
            outcome.swapped = {};
            fs.remove(where.file(files::kTreeCache));
            return outcome;
        }
    } else {
        outcome.swapped = Status::error(StatusCode::Io, QStringLiteral("无法删除已损坏的 %1").arg(liveMain));
    }
    RecordDb::removeFiles(incoming);
    for (const QString &live : {liveMain, liveMemo}) {
        const QString kept = QDir(folder).filePath(QFileInfo(live).fileName());
        if (fs.exists(kept) && !fs.exists(live) && fs.copyFile(kept, live))
            fs.syncFile(live);
    }
    return outcome;
}

} // namespace

SwapOutcome swapInClosed(FileSystem &fs, const Locations &where, const QString &incoming, const QString &liveMain,
                         const QString &keptFolder)
{
    if (!liveOpens(fs, liveMain))
        return replaceDamaged(fs, where, incoming, liveMain, keptFolder);
    SwapOutcome outcome;
    bool replaced = false;
    // The replaced pair goes into keptFolder only with a swap that has happened:
    // a failed one leaves the folder's earlier content.
    outcome.kept = replaceFolder(fs, where.file(keptFolder), [&](const QString &working) {
        if (Status copied = copyPairInto(fs, liveMain, working); !copied)
            return copied;
        outcome.swapped = replacePair(incoming, liveMain, OpenCheck::Header); // checked whole on arrival
        // A swap once begun is finished by the next open: its old pair must be kept.
        replaced = outcome.swapped || swapPending(liveMain);
        return replaced ? Status() : outcome.swapped;
    }, kKeptFiles);
    if (replaced) {
        outcome.swapped = {};
        // The tree of the replaced database; its stamp would refuse it anyway.
        fs.remove(where.file(files::kTreeCache));
    } else {
        RecordDb::removeFiles(incoming);
        outcome.swapped = outcome.kept;
    }
    return outcome;
}

SwapOutcome swapIn(Office &office, FileSystem &fs, const Locations &where, const QString &incoming,
                   const QString &keptFolder, const Office::SubscriberOpener &open, Status &reopened)
{
    SwapOutcome outcome;
    reopened = office.withSubscribersClosed(
        [&](const QString &liveMain) { outcome = swapInClosed(fs, where, incoming, liveMain, keptFolder); }, open);
    // A record number of the replaced database names no household of this one.
    if (outcome.swapped && reopened)
        office.setCurrentRecord(Office::kFirstSubscriber);
    return outcome;
}

} // namespace vendrel
