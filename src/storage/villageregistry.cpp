#include "storage/villageregistry.h"

#include "common/inifile.h"

namespace vendrel {

QStringList readVillages(const QString &registryPath)
{
    return IniFile(registryPath).readEach(kVillageKey);
}

} // namespace vendrel
