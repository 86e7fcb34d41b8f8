#pragma once
// The automatic backup: one folder per day holding copies of the data files, and
// the monthly tidy-up that moves this month's older daily folders into a month folder.
// Failures here never stop the program: a copy or move that cannot be made is skipped.

#include "platform/filesystem.h"
#include "platform/locations.h"

#include <QDate>

namespace vendrel {

// Copies the data files into a folder named by today's date text (2009年1月5日),
// once a day and only when the subscriber database exists. Each database pair is
// opened and closed first so a crash's journal is rolled back; a pair that cannot be
// opened (in use, damaged) is not copied, so the folder never holds a torn copy.
void makeDailyBackup(FileSystem &fs, const Locations &where, const QDate &today);

// Creates the month folders 1..12 when missing and moves this month's daily folders,
// except today's, into the folder of the current month. Moves that fail are ignored.
void archiveDailyBackups(FileSystem &fs, const Locations &where, const QDate &today);

} // namespace vendrel
