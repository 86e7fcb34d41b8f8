#pragma once
// Reading the village registry pz.ini: one section per village, key yy holding the
// name. Readers take the name from yy, in section order; a missing file is empty.

#include "common/result.h"
#include "platform/filesystem.h"

#include <QString>
#include <QStringList>

namespace vendrel {

inline const QString kVillageKey = QStringLiteral("yy");

// The registered names; an error (not an empty registry) when the file exists but
// cannot be read.
Result<QStringList> readVillages(FileSystem &fs, const QString &registryPath);

} // namespace vendrel
