#include "platform/filesizelimit.h"

#include <csignal>

namespace vendrel {

void failWritesPastFileSizeLimit()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace vendrel
