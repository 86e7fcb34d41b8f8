#pragma once
// Putting a backup of the subscriber database back in place of the live one:
// every backup the program keeps is found and listed from its summary (or summed
// from a read-only open), and the chosen one is checked again and swapped in, with the replaced pair kept in
// 恢复前备份 (the latest restore only), so a restore can itself be undone.

#include "backup/backupsummary.h"
#include "billing/journal.h"
#include "common/money.h"
#include "common/result.h"
#include "platform/filesystem.h"
#include "platform/locations.h"
#include "session/office.h"

#include <QDateTime>
#include <vector>

namespace vendrel {

inline const QString kBeforeRestoreDir = QStringLiteral("恢复前备份");

enum class BackupKind { Daily, Month, OnDemand, BeforeImport, BeforeRestore, Floppy };

struct FoundBackup {
    BackupKind kind = BackupKind::Daily;
    // Where it is, as the operator knows it: the folder relative to the program
    // directory, or drive A:.
    QString place;
    QString mainPath;
    // When its main file was last written.
    QDateTime time;
    // Why it cannot be restored (it does not open, fails its integrity check, is
    // not a subscriber database); ok when it can, or when its current summary
    // vouches for it (the restore then checks its hash, and the pair whole).
    Status problem;
    PairTotals totals;
};

// Every backup of the subscriber pair: the dated daily folders, those filed in
// the month folders 1 to 12, 随时备份, 导入前备份, 恢复前备份 and drive A:'s pair;
// newest first. A backup whose summary proves current is listed from it; any
// other is opened read-only (shared) to sum it, and one that does not open whole
// is listed with its problem.
std::vector<FoundBackup> findBackups(const FileSystem &fs, const Locations &where);

// What a restore did. Restoring ends in restoreBackupPair, the one place both
// ways in (the menu and the start-up's damaged-database message) go through.
struct RestoreDone {
    QString place;      // the backup's place
    QDateTime backupTime;
    PairTotals totals;  // of the restored pair
    QDateTime restoredAt;
    Status kept;        // whether the replaced pair is in 恢复前备份
};

// With the live pair at liveMain closed (the start-up found it damaged): the
// chosen backup proved against its summary's hash and checked whole again, its journal given the restore's entry, and
// swapped in. Any failure leaves the live pair as it was and says why.
Result<RestoreDone> restoreBackupClosed(FileSystem &fs, const Locations &where, const FoundBackup &backup,
                                        const QString &liveMain, const Actor &actor);

// The same on the running office: the subscriber database is closed around the
// swap and opened again with open, on its first subscriber. reopened fails when
// it cannot be opened again: the run must end.
Result<RestoreDone> restoreBackup(Office &office, FileSystem &fs, const Locations &where, const FoundBackup &backup,
                                  const Actor &actor, const Office::SubscriberOpener &open, Status &reopened);

// When a backup was made, as the operator reads it: 2009年1月5日 09:30.
QString backupTimeText(const QDateTime &time);

// The operator's texts: the question before a restore, and the message after it.
QString restoreQuestion(const FoundBackup &backup, const Result<PairTotals> &current);
QString restoredMessage(const RestoreDone &done);

} // namespace vendrel
