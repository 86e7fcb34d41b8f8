#include "storage/villageregistry.h"

#include "common/inifile.h"

namespace vendrel {

QStringList readVillages(const QString &registryPath)
{
    const IniFile ini(registryPath);
    QStringList villages;
    for (const QString &section : ini.sections())
        villages << ini.read(section, kVillageKey);
    return villages;
}

} // namespace vendrel
