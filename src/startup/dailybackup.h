#pragma once
// The automatic backup: one folder per day holding copies of the data files, and
// the monthly tidy-up that moves this month's older daily folders into a month folder.

#include "common/result.h"
#include "platform/filesystem.h"
#include "platform/locations.h"

#include <QDate>

namespace vendrel {

// Copies the data files into a folder named by today's date text (2009年1月5日),
// once a day and only when the subscriber database exists. Each database pair is
// opened and closed first, so a crash's journal is rolled back, and its copy is
// opened again to prove it whole. The copies are made in a working folder that takes
// the dated name only once every file is copied, checked and on disk, so the
// dated folder is never an incomplete backup.
// An error tells the operator what is missing; that day's backup is then made again,
// in the same working folder, at the next login or start. Files that do not exist
// (sxk, peizi.ini before their first use) are skipped without an error.
Status makeDailyBackup(FileSystem &fs, const Locations &where, const QDate &today);

// Creates the month folders 1..12 when missing and moves this month's daily folders,
// except today's, into the folder of the current month. Moves that fail are ignored.
void archiveDailyBackups(FileSystem &fs, const Locations &where, const QDate &today);

} // namespace vendrel
