#pragma once
// The checked copy of the data files that the daily and the on-demand backups make.

#include "common/result.h"
#include "platform/filesystem.h"
#include "platform/locations.h"

#include <QString>

namespace vendrel {

// Copies the seven data files into folder under their own names, replacing copies
// an earlier attempt left there. Each database pair is opened and closed first, so
// its copy is never torn by a crash's journal; each copy is flushed to disk and each
// copied pair opened again to prove it whole. The subscriber pair then gets its
// summary beside it (files::kBackupSummary). Files that do not exist are skipped.
// The error names every file that could not be copied or checked, one per line.
Status copyDataFilesChecked(FileSystem &fs, const Locations &where, const QString &folder);

} // namespace vendrel
