/*
 * Sets the year's total and the installation fee of each record back to 0 in one pass.
 * newYearChange holds the rule; runNewYearRollover applies it and posts each changed record with
 * its journal entry through RunPostings. The transaction is opened first and committed last, and
 * each early return in between leaves without the commit.
 */
#include "billing/newyear.h"

#include "billing/posting.h"
#include "storage/layouts.h"

namespace vendrel {

SubscriberRecord newYearChange(const SubscriberRecord &record)
{
    SubscriberRecord after = record;
    after.installFee = Money();
    after.yearTotal = Money();
    return after;
}

Status runNewYearRollover(RecordDb &subscribers, const Actor &actor, const Progress &progress)
{
    RecordDb::Transaction transaction(subscribers);
    if (!transaction.status())
        return transaction.status();
    RunPostings postings(subscribers);
    int reset = 0;
    const int total = subscribers.recordCount();
    for (subscribers.first(); !subscribers.atEnd(); subscribers.skip()) {
        // Record numbers start at 1, so progress hears how many records are done: 0 of 200 while
        // on the first.
        if (!goOn(progress, subscribers.recNo() - 1, total))
            return cancelledByOperator();
        // Only the two fields the rule changes are read; a record already at 0 is not rewritten.
        SubscriberRecord before;
        before.installFee = storedAmount(subscribers, sub::InstallFee);
        before.yearTotal = storedAmount(subscribers, sub::YearTotal);
        // One check covers both reads above and must come before their values are used, or a
        // failed read could pass for an amount.
        if (const Status &read = subscribers.readStatus(); !read)
            return read;
        const SubscriberRecord after = newYearChange(before);
        FieldValues changed;
        if (after.installFee != before.installFee)
            changed.emplace_back(sub::InstallFee, after.installFee.stored());
        if (after.yearTotal != before.yearTotal)
            changed.emplace_back(sub::YearTotal, after.yearTotal.stored());
        if (changed.empty())
            continue;
        ++reset;
        // Read only for records that change. after was copied before this and has no name, so
        // householdEntry takes the name and number from before.
        before.name = subscribers.text(sub::Name);
        before.userNumber = subscribers.text(sub::UserNumber);
        JournalEntry entry = householdEntry(JournalKind::NewYearReset, subscribers, before, after, actor);
        entry.detail = QStringLiteral("本年累交%1元、初装费%2元归零").arg(moneyText(before.yearTotal), moneyText(before.installFee));
        if (Status s = postings.post(changed, std::move(entry)); !s)
            return s;
    }
    // The entry for the run is written even when no record needed a reset, and before the commit
    // so that it stands or falls with the changes.
    if (Status s = postings.finish(actionEntry(JournalKind::NewYearRun, actor, QStringLiteral("%1户归零").arg(reset))); !s)
        return s;
    return transaction.commit();
}

QString newYearFailedMessage(const Status &why)
{
    return QStringLiteral("新年结转没有完成，本年累交和初装费用都保持原样(%1)").arg(why.message());
}

} // namespace vendrel
