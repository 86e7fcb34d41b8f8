#pragma once
// The one way money reaches the subscriber database: a posting is the record as a
// payment, a settlement or an undo leaves it, and the entry its payment log gains.
// writePosting writes both together.

#include "common/money.h"
#include "common/result.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

#include <QString>

namespace vendrel {

// record is the subscriber as the posting leaves it, apart from the payment log,
// which gains logEntry (none for an undo, which brings its own log back).
struct Posting {
    SubscriberRecord record;
    QString logEntry;
    Money amount;
};

// Writes posting over before on db's current record: the changed fields and the
// log entry, both or neither. An amount beyond what its field holds to the fen
// is refused and nothing is written. Inside a transaction the caller holds (a settling
// batch) they join it; otherwise they are one transaction of their own.
Status writePosting(RecordDb &db, const SubscriberRecord &before, const Posting &posting);

} // namespace vendrel
