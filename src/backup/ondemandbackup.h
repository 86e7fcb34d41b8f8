#pragma once
// The on-demand backup (toolbar 数据备份): the seven data files and an explanation
// copied into the folder 随时备份, which always holds the latest complete backup.
// Anything else kept in that folder stays there.

#include "common/result.h"
#include "platform/filesystem.h"
#include "platform/locations.h"
#include "session/office.h"

#include <QDateTime>

namespace vendrel {

// The explanation file's text: what the folder holds, when it was made (the date
// text and the time of day) and how to go back to it.
QString backupExplanation(const QDateTime &now);

struct BackupOutcome {
    // Files that could not be copied or checked; the folder then keeps the earlier backup.
    Status copies;
    // The subscriber database could not be opened again: the run must end.
    Status reopened;
};

// Brings sxk up to date from the current state, closes the subscriber database,
// makes the backup and opens the database again on the same record.
BackupOutcome backUpNow(Office &office, FileSystem &fs, const Locations &where, const QDateTime &now,
                        const Office::SubscriberOpener &open);

} // namespace vendrel
