#include "subscribers/treecache.h"

#include "session/services.h"
#include "storage/datafiles.h"

namespace vendrel {

void discardTreeCache(const Services &services)
{
    services.files.remove(services.file(files::kTreeCache));
}

} // namespace vendrel
