#pragma once
// A statement's payments against the books: each row matched to a household (or
// left for the operator to pair by hand), with the months it buys at the
// household's due today; rows whose reference the books hold already are shown
// as booked and never posted again. Posting the accepted rows is one
// transaction: every payment lands, or none does.

#include "billing/fees.h"
#include "billing/journal.h"
#include "common/result.h"
#include "statements/householdmatch.h"
#include "statements/statement.h"

#include <QDate>
#include <set>
#include <utility>
#include <vector>

namespace vendrel {

class RecordDb;

// Every (method, reference) the books hold (bookedReferences()).
using BookedReferences = std::set<std::pair<QString, QString>>;

enum class ImportState {
    ToPost,    // matched, posted with the statement
    Booked,    // its reference is booked already (or came earlier in the file)
    Unmatched, // no household found, or one that cannot take it: the operator pairs it
};

struct ImportRow {
    StatementRow row;
    ImportState state = ImportState::Unmatched;
    qint64 household = 0;
    MatchedBy by = MatchedBy::None;
    Money due{};    // the household's monthly due today
    int months = 0; // the months the amount buys at it, cut toward zero
    QString why{};  // booked: when and for whom; unmatched: why it was not taken
};

struct StatementPlan {
    QString method;
    QDate today;
    std::vector<ImportRow> rows{}; // the statement's payments, in its order
    // Whether posting notes the statement's total of each of its days for the
    // day's closing: a provider's statement does, kept rows (a part of one) do not.
    bool notesDayTotals = false;

    int count(ImportState state) const;
    Money total(ImportState state) const;
};

// The plan of statement's payments. A refused statement plans nothing.
StatementPlan planStatement(const Statement &statement, const HouseholdIndex &households, const FeeBook &fees,
                            const BookedReferences &booked, const QDate &today);
// Names, for each booked row, the payment that holds its reference. A row whose
// payment has been taken back since (an undo, a reversal) goes to the unmatched
// queue: its money can be booked to the right household.
Status describeBookedRows(const RecordDb &db, StatementPlan &plan);

// Pairs an unmatched row with a household by hand; a household with nothing to pay by the month is refused.
Status pairRow(StatementPlan &plan, size_t row, const IndexedHousehold &household, const FeeBook &fees);
// Takes a row back into the unmatched queue.
void unpairRow(StatementPlan &plan, size_t row);

struct PostedStatement {
    int payments = 0;
    Money total{};
    // Days whose statement total is more than an amount holds: not noted, the
    // closing takes it typed.
    std::vector<QDate> unnotedDays{};
};

// Posts every ToPost row of plan on db, each a cash posting of its amount with
// the plan's method, its reference and the statement's time as its source,
// journalled at actor's time (when it is booked: a day's journal never gains
// entries later), and notes the day totals, in one transaction. A household no longer where the
// index found it, or a reference booked meanwhile, refuses the whole posting.
Result<PostedStatement> postStatement(RecordDb &db, const StatementPlan &plan, const HouseholdIndex &households,
                                      const Actor &actor);

} // namespace vendrel
