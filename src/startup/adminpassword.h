#pragma once
// The administrator's password checked outside the login: where a run that has
// no office yet (the start-up's damaged subscriber database) offers something
// only the administrator may do.

#include "common/result.h"

#include <QString>

namespace vendrel {

// Whether typed is the administrator password kept in the settings database at
// settingsPath; an error when that database cannot be read.
Result<bool> adminPasswordMatches(const QString &settingsPath, const QString &typed);

} // namespace vendrel
