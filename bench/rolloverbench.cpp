/*
 * Times the billing runs on one office written twice: a record database held in m_subscribers and
 * a raw SQLite copy in m_baseline. The constructor fills and opens both, so the timed lambdas work
 * on data that is already open. Each run changes the same open database, so a later run starts
 * from what an earlier one left.
 */
#include "rolloverbench.h"

#include "billing/newyear.h"
#include "billing/rollover.h"
#include "billing/suspension.h"
#include "storage/datafiles.h"

#include <QDir>

namespace vendrel::bench {

namespace {
const QString kRole = QStringLiteral("管理员");
} // namespace

RolloverBench::RolloverBench(const OfficeGenerator &office, const QString &dir)
    : m_office(office), m_baseline(office, QDir(dir).filePath(QStringLiteral("sqlite")))
{
    const QString ours = QDir(dir).filePath(QStringLiteral("ours"));
    QDir().mkpath(ours);
    check(office.writeOffice(ours));
    auto db = RecordDb::open(QDir(ours).filePath(files::kSubscribers), ShareMode::Exclusive);
    if (!db)
        fail(db.message());
    m_subscribers = std::move(*db);
    m_baseline.create();
    m_baseline.open();
}

std::vector<Measurement> RolloverBench::measurements()
{
    // The lambdas capture this, so the bench must outlive the list it returns.
    return {
        {"rollover", [this] { rollover(); }, [this] { m_baseline.rolloverWithJournal(); }},
        {"new_year", [this] { newYear(); }, [this] { m_baseline.modifyAll(); }},
        {"suspend", [this] { suspend(); }, {}},
    };
}

void RolloverBench::rollover()
{
    const Result<RolloverTally> tally =
        runMonthlyRollover(*m_subscribers, OfficeGenerator::kMonthlyFee, {kRole, m_office.now().addMonths(1)});
    if (!tally)
        fail(tally.message());
    // A run that charged few households would give a time for too little work. With 1001
    // subscribers the limit is 500, and 499 charged fails.
    if (tally->charged < m_office.subscribers() / 2)
        fail(QStringLiteral("rollover charged only %1 households").arg(tally->charged));
}

void RolloverBench::newYear()
{
    check(runNewYearRollover(*m_subscribers, {kRole, m_office.now()}));
}

void RolloverBench::suspend()
{
    // A household in the middle of the file, not suspended yet.
    for (m_subscribers->go(m_subscribers->recordCount() / 2); !m_subscribers->atEnd(); m_subscribers->skip()) {
        // The loop stops with the database on the first household that passes; applySuspension()
        // is given no record number and works from that position.
        if (checkSuspensionStart(*m_subscribers, SuspensionJob::Suspend))
            break;
    }
    check(applySuspension(*m_subscribers, SuspensionJob::Suspend, m_office.now().date(), {kRole, m_office.now()}));
}

} // namespace vendrel::bench
