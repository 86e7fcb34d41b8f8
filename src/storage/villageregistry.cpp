/*
 * Reads the village names from the registry and passes read errors on.
 */
#include "storage/villageregistry.h"

#include "storage/inifile.h"

namespace vendrel {

Result<QStringList> readVillages(FileSystem &fs, const QString &registryPath)
{
    return IniFile(fs, registryPath).readEach(kVillageKey);
}

} // namespace vendrel
