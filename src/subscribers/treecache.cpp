#include "subscribers/treecache.h"

#include "session/session.h"
#include "storage/datafiles.h"

namespace vendrel {

void discardTreeCache(Session &session)
{
    session.services.files.remove(session.file(files::kTreeCache));
}

} // namespace vendrel
