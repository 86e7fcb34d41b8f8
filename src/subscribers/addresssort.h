#pragma once
// Sort by address: the subscriber database is rewritten once, permanently, in the
// order of the subscribers' addresses. The records are sorted into the scratch pair
// tep.kvf/tep.edt, which then replaces the content of the open database in one
// commit: a crash leaves either the old order or the new one, never a mixture.

#include "common/result.h"
#include "storage/recorddb.h"

#include <QDateTime>
#include <QString>

namespace vendrel {

// Writes every record of db, with every field, ordered by address (stable) into a new
// pair at scratchPath. Addresses compare in GBK byte order, which puts the common
// Chinese characters in pinyin order (a locale collation costs about as much again
// as the whole sort). The system record keeps the first place.
Status writeSortedByAddress(RecordDb &db, const QString &scratchPath);
// Replaces the content of db by the complete sorted copy at scratchPath in one
// commit and removes the copy. db keeps its identity and stays open.
Status replaceBySortedCopy(RecordDb &db, const QString &scratchPath);
// Both steps; the same record number is current afterwards. On failure db is unchanged.
Status sortByAddress(RecordDb &db, const QString &scratchPath);

} // namespace vendrel
