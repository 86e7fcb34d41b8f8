/*
 * Turns each scratch list name into a path through the services and removes its files, one list
 * after another.
 */
#include "mainwindow/endofrun.h"

#include "session/services.h"
#include "storage/datafiles.h"
#include "storage/recorddb.h"

namespace vendrel {

void endRun(const Services &services)
{
    for (const QString &name : files::scratchLists())
        RecordDb::removeFiles(services.file(name));
}

} // namespace vendrel
