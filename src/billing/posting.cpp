/*
 * Applies money changes to the subscriber database and the journal together. writePosting takes
 * one household through the checks, the changed fields, the payment log, the journal entry and the
 * payment source, and returns at the first failure. RunPostings serves a run that holds its own
 * transaction: post changes the current record at once and queues its journal entry, and finish
 * must come last, since it writes what is still queued.
 */
#include "billing/posting.h"

#include "billing/paymentsource.h"
#include "storage/layouts.h"

#include <optional>

namespace vendrel {

namespace {

// An amount the stored field cannot hold to the fen is refused rather than stored rounded.
Status storable(const SubscriberRecord &record)
{
    for (const Money amount : {record.arrears, record.yearTotal, record.installFee}) {
        if (!amount.isStorable())
            return Status::error(StatusCode::RefusedInput,
                                 QStringLiteral("%1的欠费、本年累交或初装费将超出%2元，无法记账")
                                     .arg(record.name, moneyText(Money::fromFen(Money::kMaxStorableFen))));
    }
    return {};
}

} // namespace

Result<JournalEntry> writePosting(RecordDb &db, const SubscriberRecord &before, const Posting &posting,
                                  const Actor &actor)
{
    if (Status s = storable(posting.record); !s)
        return s;
    // Stays empty when the caller holds a transaction. When it is set, a return before the commit
    // below leaves nothing written.
    std::optional<RecordDb::Transaction> own;
    if (!db.inTransaction()) {
        own.emplace(db);
        if (!own->status())
            return own->status();
    }
    // Checked inside the transaction, so that no other booking of the reference slips in between.
    if (isPaymentKind(posting.kind))
        if (Status s = checkPaymentSource(db, posting.source); !s)
            return s;
    JournalEntry entry = householdEntry(posting.kind, db, before, posting.record, actor);
    entry.amount = posting.amount;
    entry.months = posting.months;
    entry.receipt = posting.receipt;
    entry.reverses = posting.reverses;
    entry.detail = posting.detail;
    entry.source = posting.source;
    // A payment by another method that came without the provider's time takes the time of booking.
    if (!entry.source.isCash() && !entry.source.paidAt.isValid())
        entry.source.paidAt = actor.now;
    if (Status s = db.modify(changedSubscriberValues(before, posting.record)); !s)
        return s;
    if (!posting.logEntry.isEmpty()) {
        if (Status s = db.appendMemo(sub::PaymentLog, posting.logEntry); !s)
            return s;
    }
    if (Status s = appendJournal(db, entry); !s)
        return s;
    // The source is filed under entry.id, so this has to follow appendJournal.
    if (Status s = writePaymentSource(db, entry.id, entry.source); !s)
        return s;
    if (own)
        if (Status s = own->commit(); !s)
            return s;
    return entry;
}

Status RunPostings::post(const FieldValues &changed, JournalEntry entry)
{
    // Blocks keep the memory of a run over a million households small.
    constexpr size_t kBlock = 512;
    if (!changed.empty())
        if (Status s = m_db.modify(changed); !s)
            return s;
    m_entries.push_back(std::move(entry));
    // With 1,000 entries queued in turn, the first 512 are written here and the other 488 wait for
    // finish.
    return m_entries.size() >= kBlock ? flush() : Status::ok();
}

Status RunPostings::finish(JournalEntry runEntry)
{
    m_entries.push_back(std::move(runEntry));
    return flush();
}

Status RunPostings::flush()
{
    Status s = appendJournal(m_db, m_entries);
    // The queue is emptied even when the write failed, so the caller must give up the run on an
    // error: calling again would not write those entries.
    m_entries.clear();
    return s;
}

} // namespace vendrel
