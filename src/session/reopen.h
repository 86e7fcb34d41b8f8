#pragma once
// Opening the subscriber database again after work on its files (a backup, a
// restore, an import, the sort), as the main window's setup opens it.

#include "session/office.h"
#include "session/services.h"

namespace vendrel {

// The pair was written by this program or checked whole on its way in: the
// header checks suffice. services must outlive the opener.
Office::SubscriberOpener reopenSubscribers(const Services &services);

} // namespace vendrel
