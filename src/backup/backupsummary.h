#pragma once
// The summary kept beside a backup's subscriber pair (files::kBackupSummary): its
// households and totals, the size and time of both files, and a BLAKE2b hash of
// their bytes. The restore list reads it instead of opening and summing the pair,
// but only while both files still have the size and time it records; the restore
// itself checks the hash before anything moves. A backup without one (older
// backups, a pair that did not sum) is examined the old way, so a summary is only
// ever a shortcut and its absence costs time, never a backup.

#include "common/money.h"
#include "common/result.h"
#include "platform/filesystem.h"
#include "storage/recorddb.h"

#include <QByteArray>
#include <QDateTime>
#include <optional>

namespace vendrel {

// What a subscriber pair holds: households (records with a name), their arrears
// and what they paid this year.
struct PairTotals {
    int households = 0;
    Money arrears;
    Money yearTotal;
};

// The totals of an open subscriber database; a file that cannot be read is an
// error, never a total short of it.
Result<PairTotals> pairTotals(const RecordDb &db);

// The pair at mainPath opened read-only (shared) and summed: it must pass the
// incoming check of its headers (and the open's check), have the subscriber
// layout and its system record. Why it cannot be restored otherwise. The totals
// are summed from records proved against their check values either way.
Result<PairTotals> examinePair(const QString &mainPath, OpenCheck check = OpenCheck::Integrity);
// The same for a subscriber database already open.
Result<PairTotals> examineOpenPair(RecordDb &db);

// The summary file that belongs to the pair at mainPath (in the same folder).
QString summaryPathFor(const QString &mainPath);

// Removes the summary beside mainPath before its pair is replaced, so that no
// summary ever describes a pair it was not written for; Io when it stays.
Status removeSummary(FileSystem &fs, const QString &mainPath);

// Writes the summary of the complete pair at mainPath (summed and hashed as it
// is on disk now), in one atomic replace. Call it only once both files are
// written and flushed. Fails, leaving no summary, when the pair does not sum
// whole or a file cannot be read or written. The whole-file check is the
// caller's (a backup checks its copies; a restore checks a pair whole on
// arrival): the summary vouches for its totals and its bytes only.
// totals, where given, are the pair's as the caller examined it just now
// through a handle it has closed since.
Status writeSummary(FileSystem &fs, const QString &mainPath, const std::optional<PairTotals> &totals = std::nullopt);

// The same as a step of making a backup: a summary that cannot be written only
// leaves the backup to be examined the old way when it is listed.
void summarizeBackup(FileSystem &fs, const QString &mainPath, const std::optional<PairTotals> &totals = std::nullopt);

// The totals the summary beside mainPath vouches for, when it reads whole and
// both files still have the sizes and times it records; otherwise nothing (the
// pair must be examined).
std::optional<PairTotals> currentSummary(const FileSystem &fs, const QString &mainPath);

// Before a restore: the pair's bytes hashed and compared with its summary. Ok
// when they match or there is no readable summary (the restore checks the pair
// whole anyway); a refusal naming place when the pair changed after its summary.
Status checkAgainstSummary(const FileSystem &fs, const QString &mainPath, const QString &place);

} // namespace vendrel
