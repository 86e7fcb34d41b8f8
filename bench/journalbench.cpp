#include "journalbench.h"

#include "billing/dayclosing.h"
#include "storage/datafiles.h"
#include "storage/journal.h"

#include <QDir>

namespace vendrel::bench {

namespace {

constexpr int kEntries = 1000000;
constexpr int kPerDay = 2000;
const QDate kFirstDay(2008, 1, 1);

} // namespace

JournalBench::JournalBench(const OfficeGenerator &office, const QString &dir) : m_office(office)
{
    QDir().mkpath(dir);
    check(office.writeOffice(dir));
    auto db = RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
    if (!db)
        fail(db.message());
    m_subscribers = std::move(*db);
    fillJournal();
}

// Cash payments of households in turn, day after day, receipts numbered.
void JournalBench::fillJournal()
{
    RecordDb::Transaction transaction(*m_subscribers);
    check(transaction.status());
    std::vector<JournalEntry> block;
    block.reserve(10000);
    for (int n = 0; n < kEntries; ++n) {
        JournalEntry e;
        e.time = QDateTime(kFirstDay.addDays(n / kPerDay), QTime(8, 0).addSecs(n % kPerDay * 10));
        e.role = n % 3 == 0 ? QStringLiteral("管理员") : QStringLiteral("操作员1");
        e.kind = JournalKind::Cash;
        e.household = 2 + n % m_office.subscribers();
        e.recordNo = int(e.household);
        e.name = QStringLiteral("用户%1").arg(e.household);
        e.userNumber = QString::number(e.household);
        e.amount = Money::fromFen(720 * (1 + n % 12));
        e.months = 1 + n % 12;
        e.paidUntilBefore = e.paidUntilAfter = e.rolloverBefore = e.rolloverAfter = e.time;
        e.receipt = n + 1;
        block.push_back(std::move(e));
        if (block.size() == block.capacity()) {
            check(appendJournal(*m_subscribers, block));
            block.clear();
        }
    }
    check(appendJournal(*m_subscribers, block));
    check(transaction.commit());
}

std::vector<Measurement> JournalBench::measurements()
{
    const QDate day = kFirstDay.addDays(kEntries / kPerDay / 2);
    return {
        {"journal_day",
         [this, day] {
             const Result<DayReport> report = dayReport(*m_subscribers, day);
             if (!report || report->entries.size() != size_t(kPerDay))
                 fail(QStringLiteral("journal_day: %1").arg(report ? QString::number(report->entries.size()) : report.message()));
         },
         {}},
        {"journal_household",
         [this] {
             const Result<std::vector<JournalEntry>> entries = journalOfHousehold(*m_subscribers, 2 + m_office.subscribers() / 2);
             if (!entries || entries->empty())
                 fail(QStringLiteral("journal_household: no entries"));
         },
         {}},
    };
}

} // namespace vendrel::bench
