#pragma once
// What the program does when it starts, before the login window takes input:
// the daily backup, then either loading the settings values or, at the very first
// run, creating the settings database.

#include "common/money.h"
#include "common/result.h"
#include "session/services.h"
#include "storage/recorddb.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace vendrel {

// The settings as read at start, with the settings database they came from: it
// stays open (shared) until the login, whose jobs write to it.
struct StartSettings {
    Money monthlyFee;
    Money arrearsThreshold;
    QString unitName;
    QDateTime created;
    std::unique_ptr<RecordDb> db;
};

enum class StartOutcome { Ready, EndProgram };

// Runs the start. Ready: settings holds the open settings database and its values.
// EndProgram: the first run is over, or the settings could not be read; the
// operator has been told.
StartOutcome startProgram(const Services &services, StartSettings &settings);

// Opens the settings database (shared) and reads the monthly fee, the arrears
// threshold, the unit name and the database's creation time.
Result<StartSettings> loadSettings(const QString &settingsPath);

// Creates the settings database with its one empty record. On failure no partial
// database is left behind, so the next start is a first run again.
Status createSettingsDatabase(const QString &mainPath, const QDateTime &now);

} // namespace vendrel
