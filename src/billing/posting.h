#pragma once
// The one way money reaches the subscriber database: a posting is the record as a
// payment, a settlement, an undo or a reversal leaves it, the entry its payment log
// gains and its journal entry, with how the money came. writePosting writes them
// all together.

#include "billing/journal.h"
#include "common/money.h"
#include "common/result.h"
#include "storage/journal.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

#include <QString>
#include <vector>

namespace vendrel {

// record is the subscriber as the posting leaves it, apart from the payment log,
// which gains logEntry (none for an undo, which brings its own log back).
struct Posting {
    SubscriberRecord record{};
    QString logEntry{};
    Money amount{}; // money in; negative when money goes back
    JournalKind kind = JournalKind::Cash;
    int months = 0;      // months of viewing the payment buys
    qint64 receipt = 0;  // the receipt's number, 0: none
    qint64 reverses = 0; // the journal entry an undo or a reversal takes back
    QString detail{};    // the journal's words (a reversal's reason)
    // How the money came: cash unless said; an undo or a reversal gives the
    // source of the payment it takes back. A statement's payment gives the
    // provider's time as paidAt (and as the record's payment date).
    PaymentSource source{};
};

// Writes posting over before on db's current record: the changed fields, the log
// entry, the journal entry and its payment source, all or none. An amount beyond
// what its field holds to the fen is refused and nothing is written, and so is a
// payment whose source checkPaymentSource() refuses (a reference already booked). Inside a transaction the
// caller holds (a settling batch) they join it; otherwise they are one
// transaction of their own. Gives the journal entry written.
Result<JournalEntry> writePosting(RecordDb &db, const SubscriberRecord &before, const Posting &posting,
                                  const Actor &actor);

// The postings of a run over every household (the rollover, the new year),
// inside the transaction the run holds: each record's changed fields at once,
// the journal entries in blocks, all landing with the run's commit.
class RunPostings {
public:
    explicit RunPostings(RecordDb &db) : m_db(db) {}

    // Writes changed (if anything) into db's current record and queues its entry.
    Status post(const FieldValues &changed, JournalEntry entry);
    // Writes the queued entries and the run's own entry; call before the commit.
    Status finish(JournalEntry runEntry);

private:
    Status flush();

    RecordDb &m_db;
    std::vector<JournalEntry> m_entries;
};

} // namespace vendrel
