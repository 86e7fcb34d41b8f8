/*
 * Fills the subscriber database with a million payments when the object is made, then times two
 * reads of them. The constructor writes and opens the office, and fillJournal makes the entries in
 * blocks that appendBlock stores and empties, all under one transaction. The lambdas from
 * measurements() hold this object's address, so it must outlive them, as the generator must
 * outlive it.
 */
#include "journalbench.h"

#include "billing/dayclosing.h"
#include "storage/datafiles.h"
#include "storage/journal.h"

#include <QDir>

#include <cstdlib>

namespace vendrel::bench {

namespace {

constexpr int kEntries = 1000000;
constexpr int kPerDay = 2000;
const QDate kFirstDay(2008, 1, 1);
// 250 days after the first, 7 September 2008: the middle of the 500 days, so full days lie on both
// sides of it.
const QDate kMeasuredDay = kFirstDay.addDays(kEntries / kPerDay / 2);
// The methods in turn, cash first: every fourth payment is cash.
const QStringList kMethods{kCashMethod, QStringLiteral("微信"), QStringLiteral("支付宝"), QStringLiteral("银行转账")};

} // namespace

JournalBench::JournalBench(const OfficeGenerator &office, const QString &dir)
    : m_office(office), m_subscribers(writeAndOpenOffice(office, dir))
{
    fillJournal();
}

// Payments of households in turn, day after day, receipts numbered; those of
// the measured day and the days around it by the four methods in turn.
void JournalBench::fillJournal()
{
    RecordDb::Transaction transaction(*m_subscribers);
    check(transaction.status());
    std::vector<JournalEntry> block;
    block.reserve(10000);
    for (int n = 0; n < kEntries; ++n) {
        JournalEntry e;
        // Payments come ten seconds apart from 8:00; the 2,000th is at 13:33:10, so a day never
        // runs past midnight.
        e.time = QDateTime(kFirstDay.addDays(n / kPerDay), QTime(8, 0).addSecs(n % kPerDay * 10));
        e.role = n % 3 == 0 ? QStringLiteral("管理员") : QStringLiteral("操作员1");
        e.kind = JournalKind::Cash;
        // Record 1 is the system record, so households start at 2; with 100,000 subscribers each
        // one gets ten entries.
        e.household = 2 + n % m_office.subscribers();
        e.recordNo = int(e.household);
        e.name = QStringLiteral("用户%1").arg(e.household);
        e.userNumber = QString::number(e.household);
        e.amount = Money::fromFen(720 * (1 + n % 12));
        e.months = 1 + n % 12;
        e.paidUntilBefore = e.paidUntilAfter = e.rolloverBefore = e.rolloverAfter = e.time;
        e.receipt = n + 1;
        block.push_back(std::move(e));
        // clear() in appendBlock keeps the capacity, so each full block is stored without growing
        // the vector.
        if (block.size() == block.capacity())
            appendBlock(block);
    }
    appendBlock(block);
    check(transaction.commit());
}

void JournalBench::appendBlock(std::vector<JournalEntry> &block)
{
    check(appendJournal(*m_subscribers, block));
    for (const JournalEntry &e : block) {
        const QString &method = kMethods[int(e.receipt % kMethods.size())];
        // No id was set in fillJournal, so the sources must be written after appendJournal. Cash
        // gets none: 21 days of 2,000 payments give 31,500 sources.
        if (method != kCashMethod && std::abs(e.time.date().daysTo(kMeasuredDay)) <= 10)
            check(writePaymentSource(*m_subscribers, e.id, {method, QStringLiteral("R%1").arg(e.receipt), e.time}));
    }
    block.clear();
}

std::vector<Measurement> JournalBench::measurements()
{
    const QDate day = kMeasuredDay;
    return {
        {"journal_day",
         [this, day] {
             const Result<DayReport> report = dayReport(*m_subscribers, day);
             if (!report || report->entries.size() != size_t(kPerDay) || report->byMethod.size() != 4)
                 fail(QStringLiteral("journal_day: %1").arg(report ? QString::number(report->entries.size()) : report.message()));
         },
         {}},
        {"journal_household",
         [this] {
             // A household from the middle. Its first payment is entry N / 2, so an office of
             // 2,000,000 subscribers or more would have none here and stop the benchmark.
             const Result<std::vector<JournalEntry>> entries = journalOfHousehold(*m_subscribers, 2 + m_office.subscribers() / 2);
             if (!entries || entries->empty())
                 fail(QStringLiteral("journal_household: no entries"));
         },
         {}},
    };
}

} // namespace vendrel::bench
