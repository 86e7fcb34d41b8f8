#pragma once
// Reading the village registry pz.ini: one section per village, key yy holding the
// name. Readers take the name from yy, in section order; a missing file is empty.

#include <QString>
#include <QStringList>

namespace vendrel {

inline const QString kVillageKey = QStringLiteral("yy");

QStringList readVillages(const QString &registryPath);

} // namespace vendrel
