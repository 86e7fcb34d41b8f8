#include "backup/restore.h"

#include "backup/floppy.h"
#include "backup/pairintake.h"
#include "common/textconv.h"
#include "storage/datafiles.h"
#include "storage/subscriberdb.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace vendrel {

namespace {

// The chosen backup copied into the program directory, checked and swapped in from there.
const QString kRestoreIncoming = QStringLiteral("xdgjhf.kvf");

// The name of a daily backup folder: a date text.
bool isDailyFolderName(const QString &name)
{
    // Checks the shape of the name, not the calendar: 2009年1月5日 matches, and so would 2009年13月45日.
    // The anchors turn away names with anything added before or after the date.
    static const QRegularExpression dated(QStringLiteral("^[0-9]{1,4}年[0-9]{1,2}月[0-9]{1,2}日$"));
    return dated.match(name).hasMatch();
}

QStringList dailyFolders(const QString &parent)
{
    // QDir lists nothing for a folder that does not exist, so findBackups can ask about all twelve
    // month folders without testing for them first.
    QStringList found;
    for (const QString &name : QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (isDailyFolderName(name))
            found << name;
    return found;
}

// A backup listed from its summary when that proves current, else summed from a
// read-only open.
FoundBackup examine(const FileSystem &fs, BackupKind kind, const QString &place, const QString &mainPath)
{
    FoundBackup backup{kind, place, mainPath, fs.modified(mainPath), {}, {}};
    if (const std::optional<PairTotals> summary = currentSummary(fs, mainPath)) {
        backup.totals = *summary;
        return backup;
    }
    const Result<PairTotals> totals = examinePair(mainPath);
    if (totals)
        backup.totals = *totals;
    else
        backup.problem = totals.status();
    return backup;
}

QString totalsText(const PairTotals &totals)
{
    // The last two texts go into one arg call, which fills %2 and %3 in a single pass.
    return QStringLiteral("%1户，欠费合计%2元，本年累交合计%3元")
        .arg(totals.households)
        .arg(moneyText(totals.arrears), moneyText(totals.yearTotal));
}

// The restore goes into the journal of the pair restored, before it is swapped
// in, so that the entry lands with the data or not at all.
Status noteRestore(const QString &incoming, const FoundBackup &backup, const Actor &actor)
{
    // Checked whole on arrival.
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(incoming, ShareMode::Exclusive, OpenCheck::Header);
    // Exclusive because an entry is about to be written. The handle is local, so it is released on
    // return, before the caller removes or swaps the files.
    if (!db)
        return db.status();
    // All three texts are filled in one arg call, so a percent sign in a folder name cannot be
    // taken for a place marker.
    return recordAction(**db, JournalKind::Restore, actor,
                        QStringLiteral("从%1恢复（备份于%2）：%3")
                            .arg(backup.place, backupTimeText(backup.time), totalsText(backup.totals)));
}

// Every restore ends here, whichever way it came in: the backup checked whole
// again, its journal told, swapped in by swap, and what was done.
Result<RestoreDone> restoreBackupPair(FileSystem &fs, const Locations &where, const FoundBackup &backup,
                                      const QString &liveMain, const RecordDb *live, const Actor &actor,
                                      const std::function<SwapOutcome(const QString &incoming)> &swap)
{
    if (!backup.problem)
        return backup.problem;
    // The totals listed (and written into the journal) are those of the bytes the summary was made over.
    if (Status same = checkAgainstSummary(fs, backup.mainPath, backup.place); !same)
        return same;
    const Result<QString> incoming = fetchIncomingPair(fs, where, backup.mainPath, kRestoreIncoming, liveMain, actor.now,
                                                       {QStringLiteral("这份备份中的"), QStringLiteral("恢复")});
    if (!incoming)
        return incoming.status();
    // The office's history stays: the restored pair takes this office's journal along.
    Status noted = live ? keepJournalIn(*live, *incoming) : Status();
    if (noted)
        noted = noteRestore(*incoming, backup, actor);
    if (!noted) {
        RecordDb::removeFiles(*incoming);
        return Status::error(noted.code(), QStringLiteral("没有恢复：") + noted.message());
    }
    const SwapOutcome swapped = swap(*incoming);
    if (!swapped.swapped)
        return swapped.swapped;
    return RestoreDone{backup.place, backup.time, backup.totals, actor.now, swapped.kept};
}

} // namespace

std::vector<FoundBackup> findBackups(const FileSystem &fs, const Locations &where)
{
    std::vector<FoundBackup> found;
    // Either file of the pair is enough: a folder left with just the memo file still goes through
    // examine instead of being passed over in silence.
    const auto consider = [&](BackupKind kind, const QString &place, const QString &folder) {
        const QString mainPath = QDir(folder).filePath(files::kSubscribers);
        if (fs.exists(mainPath) || fs.exists(RecordDb::memoPathFor(mainPath)))
            found.push_back(examine(fs, kind, QDir::toNativeSeparators(place), mainPath));
    };
    const QDir program(where.programDir());
    for (const QString &name : dailyFolders(program.path()))
        consider(BackupKind::Daily, name, program.filePath(name));
    // Month folders are named without a leading zero, so March is 3, not 03. A backup in it gets
    // the place 3/2009年3月5日, with the separator turned into the platform's own by consider.
    for (int month = 1; month <= 12; ++month) {
        const QString folder = program.filePath(QString::number(month));
        for (const QString &name : dailyFolders(folder))
            consider(BackupKind::Month, QStringLiteral("%1/%2").arg(month).arg(name), QDir(folder).filePath(name));
    }
    consider(BackupKind::OnDemand, files::kOnDemandBackupDir, program.filePath(files::kOnDemandBackupDir));
    consider(BackupKind::BeforeImport, kBeforeImportDir, program.filePath(kBeforeImportDir));
    consider(BackupKind::BeforeRestore, kBeforeRestoreDir, program.filePath(kBeforeRestoreDir));
    consider(BackupKind::Floppy, where.driveA(), where.driveA());
    // Stable, so backups with equal times keep the order of the search: daily folders first, then
    // month folders, and drive A: last.
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundBackup &a, const FoundBackup &b) { return a.time > b.time; });
    return found;
}

Result<RestoreDone> restoreBackupClosed(FileSystem &fs, const Locations &where, const FoundBackup &backup,
                                        const QString &liveMain, const Actor &actor)
{
    // A live pair that still opens gives its journal to the restored one; a damaged one is kept as it is.
    Result<std::unique_ptr<RecordDb>> live = RecordDb::open(liveMain, ShareMode::Shared);
    const RecordDb *liveDb = live ? live->get() : nullptr;
    return restoreBackupPair(fs, where, backup, liveMain, liveDb, actor, [&](const QString &incoming) {
        live = Status::error(StatusCode::Failed, {}); // closed for the swap
        return swapInClosed(fs, where, incoming, liveMain, kBeforeRestoreDir);
    });
}

Result<RestoreDone> restoreBackup(Office &office, FileSystem &fs, const Locations &where, const FoundBackup &backup,
                                  const Actor &actor, const Office::SubscriberOpener &open, Status &reopened)
{
    return restoreBackupPair(fs, where, backup, office.subscribers().path(), &office.subscribers(), actor,
                             [&](const QString &incoming) {
        return swapIn(office, fs, where, incoming, kBeforeRestoreDir, open, reopened);
    });
}

QString backupTimeText(const QDateTime &time)
{
    // Seconds are dropped: 09:30:59 reads 09:30.
    return QStringLiteral("%1 %2").arg(dateText(time), time.time().toString(QStringLiteral("HH:mm")));
}

QString restoreQuestion(const FoundBackup &backup, const Result<PairTotals> &current)
{
    // Totals that could not be read do not block the question; the reason takes their place, so
    // damaged data can still be replaced.
    const QString now = current ? totalsText(*current) : QStringLiteral("无法读取(%1)").arg(current.message());
    return QStringLiteral("确定要恢复“%1”中的备份吗？\n备份的时间：%2，%3。\n当前的资料：%4，"
                          "恢复后保存在“%5”文件夹中。")
        .arg(backup.place, backupTimeText(backup.time), totalsText(backup.totals), now, kBeforeRestoreDir);
}

QString restoredMessage(const RestoreDone &done)
{
    const QString kept = done.kept ? QStringLiteral("原有的资料已保存在“%1”文件夹中").arg(kBeforeRestoreDir)
                                   : QStringLiteral("原有的资料没能另存到“%1”文件夹中: %2").arg(kBeforeRestoreDir, done.kept.message());
    return QStringLiteral("已恢复“%1”中%2的备份：%3。\n%4")
        .arg(done.place, backupTimeText(done.backupTime), totalsText(done.totals), kept);
}

} // namespace vendrel
