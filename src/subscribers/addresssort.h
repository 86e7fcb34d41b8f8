#pragma once
// Sort by address: the subscriber database is rewritten once, permanently, in the
// order of the subscribers' addresses. The whole pair is written sorted into the
// scratch pair tep.kvf/tep.edt, which then takes the place of the live pair by the
// crash-safe pair swap: a crash leaves either the old order or the new one, never
// a mixture, and the live files are never rewritten in place.

#include "billing/journal.h"
#include "common/progress.h"
#include "common/result.h"
#include "session/office.h"
#include "storage/recorddb.h"

#include <QString>

namespace vendrel {

// Writes the whole pair of db, ordered by address (stable), into a new pair at
// scratchPath, keeping everything else of db (see RecordDb::writeSortedTwin).
// Addresses compare in GBK byte order, which puts the common Chinese characters in
// pinyin order (a locale collation costs about as much again as the whole sort).
// The system record keeps the first place. progress follows the copy and may
// cancel it; a copy that fails or is cancelled leaves no scratch pair behind.
Status writeSortedByAddress(RecordDb &db, const QString &scratchPath, const Progress &progress = {});
// Puts the sorted pair at scratchPath in the place of the office's database,
// which it closes for the swap and opens again with open (reopened says whether
// it could: when not, the run must end). The sort's journal entry goes into the
// sorted pair first, so the two arrive together or not at all. Refused, and
// nothing swapped, unless the copy was made from the database as it is now.
Status replaceBySortedCopy(Office &office, const QString &scratchPath, const Actor &actor,
                           const Office::SubscriberOpener &open, Status &reopened);
// Both steps; the same record number is current afterwards. On failure the
// database is unchanged. progress follows the copy, which it may cancel; the swap
// that follows is quick and runs to its end.
Status sortByAddress(Office &office, const QString &scratchPath, const Actor &actor,
                     const Office::SubscriberOpener &open, Status &reopened, const Progress &progress = {});

} // namespace vendrel
