/*
 * Plans what a statement's payments would do to the books, then posts the plan. planStatement
 * gives each row a state: booked, to post or unmatched. describeBookedRows checks the booked ones
 * against the journal, and pairRow and unpairRow let the operator change the others. postStatement
 * writes the ToPost rows and the day totals inside one transaction and returns before the commit
 * at the first failure. Rows carry a household's identity, which postStatement looks up again in
 * the index it is given.
 */
#include "statements/statementimport.h"

#include "billing/householdfees.h"
#include "billing/months.h"
#include "billing/payment.h"
#include "billing/paymentsource.h"
#include "billing/posting.h"
#include "common/textconv.h"
#include "storage/paymethods.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

#include <map>

namespace vendrel {

namespace {

QString bookedText(const JournalEntry &payment)
{
    return QStringLiteral("已入账：%1（用户编号%2）%3，收据号%4")
        .arg(payment.name, payment.userNumber, dateText(payment.time.date()))
        .arg(payment.receipt);
}

// Sets row's household and what the amount buys there, or leaves it unmatched with the reason.
bool takeHousehold(ImportRow &row, const IndexedHousehold &household, MatchedBy by, const FeeBook &fees,
                   const QDate &today)
{
    // With nothing due, the amount can't be turned into months.
    const Money due = fees.due(household.id, today);
    if (due.isZero()) {
        row.state = ImportState::Unmatched;
        row.why = freeHouseholdMessage(household.name);
        return false;
    }
    // A result of 0 months is accepted: such a row is still posted, and needs no paid-until date.
    const int months = monthsPaidFor(row.row.amount, due);
    // Months moved on from no paid-until date give no date a record holds.
    if (months > 0 && isEmptyDate(household.paidUntil)) {
        row.state = ImportState::Unmatched;
        row.why = QStringLiteral("%1的收视结止日期是空的，算不出这笔钱缴到哪天：请先在用户资料中填上").arg(household.name);
        return false;
    }
    row.state = ImportState::ToPost;
    row.household = household.id;
    row.by = by;
    row.due = due;
    row.months = months;
    row.why.clear();
    return true;
}

Status postingRefused(const ImportRow &row, const QString &why)
{
    return Status::error(StatusCode::RefusedInput,
                         QStringLiteral("对账单第%1行（交易单号 %2）没有入账：%3。整份对账单都没有入账")
                             .arg(row.row.line)
                             .arg(row.row.reference, why));
}

// The provider's takings of each day: every payment row of it, matched or not.
std::map<QDate, Money> dayTotals(const StatementPlan &plan)
{
    std::map<QDate, Money> totals;
    for (const ImportRow &row : plan.rows)
        totals[row.row.time.date()] += row.row.amount;
    return totals;
}

} // namespace

int StatementPlan::count(ImportState state) const
{
    return int(std::count_if(rows.begin(), rows.end(), [&](const ImportRow &r) { return r.state == state; }));
}

Money StatementPlan::total(ImportState state) const
{
    Money sum;
    for (const ImportRow &r : rows)
        if (r.state == state)
            sum += r.row.amount;
    return sum;
}

StatementPlan planStatement(const Statement &statement, const HouseholdIndex &households, const FeeBook &fees,
                            const BookedReferences &booked, const QDate &today)
{
    // Kept rows are the leftovers of a day, so their sum isn't the day's takings and must not be
    // noted as such.
    StatementPlan plan{statement.method, today, {}, statement.layout != StatementLayout::Kept};
    // The empty plan posts no payment and no day total.
    if (statement.isRefused())
        return plan;
    QHash<QString, int> seen; // reference -> line, within this statement
    plan.rows.reserve(statement.payments.size());
    for (const StatementRow &payment : statement.payments) {
        ImportRow row{.row = payment};
        // The order matters: the books come first, then earlier rows of this statement, and a
        // household is looked up for a payment found in neither.
        if (booked.contains({statement.method, payment.reference})) {
            row.state = ImportState::Booked;
            row.by = MatchedBy::Reference;
            row.why = QStringLiteral("已入账");
        } else if (const auto first = seen.constFind(payment.reference); first != seen.cend()) {
            // by isn't set to Reference, so describeBookedRows passes this row over and it stays
            // tied to the first one's line.
            row.state = ImportState::Booked;
            row.why = QStringLiteral("与第%1行是同一笔").arg(*first);
        } else if (const HouseholdIndex::Match m = households.match(payment); m.household) {
            takeHousehold(row, *m.household, m.by, fees, today);
        } else {
            row.why = QStringLiteral("没有找到唯一对应的用户（附言中没有用户编号，也没有能分辨的姓名和地址）");
        }
        // Inserting again would replace the line; the guard makes a third copy point to the first
        // row, not the second.
        if (!seen.contains(payment.reference))
            seen.insert(payment.reference, payment.line);
        plan.rows.push_back(std::move(row));
    }
    return plan;
}

Status describeBookedRows(const RecordDb &db, StatementPlan &plan)
{
    for (ImportRow &row : plan.rows) {
        if (row.state != ImportState::Booked || row.by != MatchedBy::Reference)
            continue;
        const Result<std::optional<JournalEntry>> payment = standingBooking(db, plan.method, row.row.reference);
        if (!payment)
            return payment.status();
        if (*payment) {
            row.household = (*payment)->household;
            row.why = bookedText(**payment);
        } else {
            // A fresh ImportRow drops Booked and Reference, so pairRow accepts the row again.
            row = ImportRow{.row = row.row, .why = QStringLiteral("原先的入账已取消或冲正，请重新配对")};
        }
    }
    return {};
}

Status pairRow(StatementPlan &plan, size_t row, const IndexedHousehold &household, const FeeBook &fees)
{
    ImportRow &r = plan.rows.at(row);
    if (r.state == ImportState::Booked)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("这一笔已经入过账，不能再配给别的用户"));
    // The due is worked out for plan.today, so a row paired by hand is priced for the same day as
    // the automatic matches.
    if (!takeHousehold(r, household, MatchedBy::Hand, fees, plan.today))
        return Status::error(StatusCode::RefusedInput, r.why);
    return {};
}

void unpairRow(StatementPlan &plan, size_t row)
{
    ImportRow &r = plan.rows.at(row);
    // Booked rows keep their state, and unmatched ones their reason.
    if (r.state != ImportState::ToPost)
        return;
    r = ImportRow{.row = r.row};
}

Result<PostedStatement> postStatement(RecordDb &db, const StatementPlan &plan, const HouseholdIndex &households,
                                      const Actor &actor)
{
    PostedStatement posted;
    const int before = db.recNo();
    RecordDb::Transaction transaction(db);
    if (!transaction.status())
        return transaction.status();
    for (const ImportRow &row : plan.rows) {
        if (row.state != ImportState::ToPost)
            continue;
        const IndexedHousehold *household = households.byId(row.household);
        // recNo dates from when the index was built, so the record found there is compared by
        // identity. A household that moved stops the posting instead of another one being
        // credited.
        if (!household || !db.go(household->recNo) || db.currentOrigin().record != row.household)
            return postingRefused(row, QStringLiteral("该用户已不在原来的位置，请重新导入"));
        // Read again for each row, so a second payment of one household starts from what the first
        // one wrote.
        const Result<SubscriberRecord> record = readSubscriber(db);
        if (!record)
            return postingRefused(row, record.message());
        Result<Posting> posting = cashPosting(*record, moneyText(row.row.amount), row.due, row.row.time, actor.role);
        if (!posting)
            return postingRefused(row, posting.message());
        // Method and reference are what a later import recognises this payment by.
        posting->source = {plan.method, row.row.reference, row.row.time};
        if (const Result<JournalEntry> written = writePosting(db, *record, *posting, actor); !written)
            return postingRefused(row, written.message());
        ++posted.payments;
        posted.total += row.row.amount;
    }
    if (plan.notesDayTotals)
        for (const auto &[day, total] : dayTotals(plan)) {
            // A total that can't be stored doesn't undo the payments; its day is returned to the
            // caller instead.
            if (!total.isStorable())
                posted.unnotedDays.push_back(day);
            else if (Status s = setStatementTotal(db, day, plan.method, total); !s)
                return s;
        }
    // The returns above leave without a commit, so payments and day totals are committed together
    // here.
    if (Status s = transaction.commit(); !s)
        return s;
    // Going from household to household moved the cursor, so it is put back where the caller had
    // it.
    db.go(before);
    return posted;
}

} // namespace vendrel
