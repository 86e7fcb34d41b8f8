#include "mainwindow/endofrun.h"

#include "session/session.h"
#include "storage/datafiles.h"

namespace vendrel {

void endRun(Session &session)
{
    session.subscribers.reset();
    session.settingsDb.reset();
    for (const QString &name : files::scratchLists())
        RecordDb::removeFiles(session.file(name));
}

} // namespace vendrel
