/*
 * Picks drive A's path at compile time by platform, and neither checks nor creates the folder it
 * names.
 */
#include "platform/locations.h"

namespace vendrel {

Locations Locations::forExecutable(const QString &applicationDirPath)
{
#ifdef Q_OS_WIN
    const QString driveA = QStringLiteral("A:/");
#else
    const QString driveA = QDir(applicationDirPath).filePath(QStringLiteral("drive-a"));
#endif
    return Locations(applicationDirPath, driveA);
}

} // namespace vendrel
