#include "billing/posting.h"

#include "storage/layouts.h"

#include <optional>

namespace vendrel {

Status writePosting(RecordDb &db, const SubscriberRecord &before, const Posting &posting)
{
    std::optional<RecordDb::Transaction> own;
    if (!db.inTransaction()) {
        own.emplace(db);
        if (!own->status())
            return own->status();
    }
    if (Status s = db.modify(changedSubscriberValues(before, posting.record)); !s)
        return s;
    if (!posting.logEntry.isEmpty()) {
        if (Status s = db.appendMemo(sub::PaymentLog, posting.logEntry); !s)
            return s;
    }
    return own ? own->commit() : Status::ok();
}

} // namespace vendrel
