/*
 * Packs the file system and clock into an opener; the clock is read at each call, not when the
 * opener is made.
 */
#include "session/reopen.h"

#include "storage/subscriberdb.h"

namespace vendrel {

Office::SubscriberOpener reopenSubscribers(const Services &services)
{
    return [&services](const QString &mainPath) {
        return openSubscriberDatabase(services.files, mainPath, services.clock.now(), OpenCheck::Header);
    };
}

} // namespace vendrel
