#pragma once
// What the program does when it starts, before the login window takes input:
// the daily backup, then either loading the settings values or, at the very first
// run, creating the settings database.

#include "common/result.h"
#include "session/session.h"

namespace vendrel {

enum class StartOutcome { Ready, EndProgram };

// Runs the start. Ready: the settings database is open in the session and its values
// are loaded. EndProgram: the first run is over, or the settings could not be read;
// the operator has been told.
StartOutcome startProgram(Session &session);

// Opens the settings database (shared) into the session and reads the monthly fee,
// the arrears threshold, the unit name and the database's creation time.
Status loadSettings(Session &session);

// Creates the settings database with its one empty record. On failure no partial
// database is left behind, so the next start is a first run again.
Status createSettingsDatabase(const QString &mainPath, const QDateTime &now);

} // namespace vendrel
