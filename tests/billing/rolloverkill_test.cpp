// Crash safety of the runs that change every record: a child process running the
// monthly rollover or the new-year rollover is killed (SIGKILL) at points spread
// over the run; the reopened pair passes SQLite's integrity check and holds the
// whole run or none of it.
#include "billing/newyear.h"
#include "billing/rollover.h"

#include "storage/datafiles.h"
#include "storage/journal.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"
#include "subscribers/subscriberfixture.h"
#include "support/childprocess.h"
#include "support/tempdir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vendrel;

namespace {

constexpr int kHouseholds = 20000;
constexpr Money kFee = Money::fromYuan(30);
// Where in the run the kills fall, as fractions of its length measured in this process.
constexpr double kKillPoints[] = {0.1, 0.3, 0.5, 0.7, 0.9};

const QDateTime kCreated(QDate(2009, 1, 5), QTime(8, 0));
const QDateTime kRolloverNow(QDate(2009, 2, 20), QTime(9, 30));
const QDateTime kReference(QDate(2009, 1, 15), QTime());

enum class Job { Rollover, NewYear };

Status runJob(Job job, RecordDb &db)
{
    if (job == Job::Rollover) {
        const Result<RolloverTally> tally = runMonthlyRollover(db, kFee, {QStringLiteral("管理员"), kRolloverNow});
        return tally ? Status() : tally.status();
    }
    return runNewYearRollover(db, {QStringLiteral("管理员"), kRolloverNow});
}

// Run by the crash tests in a child process: one run, killed part way.
int runIn(Job job, const QString &dir)
{
    auto db = RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
    if (!db)
        return 1;
    test::report("ready");
    if (!runJob(job, **db))
        return 2;
    test::report("done");
    return 0;
}

const bool kJobsRegistered =
    test::registerChildJob("rollover", [](const QString &dir) { return runIn(Job::Rollover, dir); })
    && test::registerChildJob("newyear", [](const QString &dir) { return runIn(Job::NewYear, dir); });

// SQLite's full integrity check of one file: "ok" when sound.
QString integrity(const QString &file)
{
    sqlite3 *raw = nullptr;
    QString result = QStringLiteral("cannot open");
    if (sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return result;
}

// The office every attempt starts from: the system record and the households, each
// due for one month and carrying yearly totals; closed, for copies to be made of it.
void writeOffice(test::SubscriberFixture &f)
{
    {
        RecordDb::Transaction t(f.db());
        ASSERT_TRUE(t.status().isOk());
        f.db().go(1);
        ASSERT_TRUE(f.db().modify({{sub::YearTotal, 7}}).isOk());
        for (int i = 0; i < kHouseholds; ++i)
            f.addRecord({{sub::Name, QStringLiteral("户%1").arg(i)}, {sub::Rollover, kReference},
                         {sub::InstallFee, 100}, {sub::YearTotal, 50}});
        ASSERT_TRUE(t.commit().isOk());
    }
    f.office.reset();
}

void copyOffice(const QString &from, const QString &to)
{
    for (const QString &name : {files::kSubscribers, files::kSubscribersMemo}) {
        QFile::remove(QDir(to).filePath(name));
        ASSERT_TRUE(QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)));
    }
}

// Whether every record holds the run's result (true) or every record is as it was
// (false); a mixture fails the test.
std::optional<bool> wholeOrNothing(Job job, RecordDb &db)
{
    int changed = 0;
    int unchanged = 0;
    for (db.first(); !db.atEnd(); db.skip()) {
        bool done = false;
        bool untouched = false;
        if (db.recNo() == 1 && job == Job::Rollover) {
            done = db.date(sub::Rollover) == kRolloverNow;
            untouched = db.date(sub::Rollover) == kCreated;
        } else if (job == Job::Rollover) {
            done = storedAmount(db, sub::Arrears) == kFee && db.date(sub::Rollover) == kReference.addMonths(1);
            untouched = db.number(sub::Arrears) == 0 && db.date(sub::Rollover) == kReference;
        } else {
            done = db.number(sub::InstallFee) == 0 && db.number(sub::YearTotal) == 0;
            untouched = db.number(sub::YearTotal) == (db.recNo() == 1 ? 7 : 50);
        }
        changed += done;
        unchanged += untouched;
    }
    // The journal has an entry for every household the run changed, or none.
    const Result<std::vector<JournalEntry>> journal = journalOfDay(db, kRolloverNow.date());
    const qint64 entries = journal ? qint64(journal->size()) : -1;
    // A charge per household (the system record is not charged) or a reset per
    // record, and the run's own entry.
    const qint64 whole = job == Job::Rollover ? db.recordCount() : db.recordCount() + 1;
    if (changed == db.recordCount() && entries == whole)
        return true;
    if (unchanged == db.recordCount() && entries == 0)
        return false;
    ADD_FAILURE() << entries << " journal entries";
    ADD_FAILURE() << changed << " records changed and " << unchanged << " unchanged of " << db.recordCount();
    return std::nullopt;
}

void killDuringRuns(Job job)
{
    test::SubscriberFixture original(test::officeSettings(), kCreated);
    ASSERT_NO_FATAL_FAILURE(writeOffice(original));

    // How long the run takes here, to spread the kills over it.
    qint64 runMs = 0;
    {
        test::TempDir timed;
        ASSERT_NO_FATAL_FAILURE(copyOffice(original.dir.path(), timed.path()));
        auto db = RecordDb::open(timed.file(files::kSubscribers), ShareMode::Exclusive);
        ASSERT_TRUE(db.isOk());
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(runJob(job, **db).isOk());
        runMs = timer.elapsed();
    }

    int interrupted = 0;
    for (double point : kKillPoints) {
        test::TempDir dir;
        ASSERT_NO_FATAL_FAILURE(copyOffice(original.dir.path(), dir.path()));
        test::ChildProcess child(job == Job::Rollover ? "rollover" : "newyear", dir.path());
        ASSERT_EQ(child.nextLine(60000), "ready") << "the child ended before its run";
        QThread::msleep(qMax<qint64>(0, qint64(point * double(runMs))));
        child.kill();
        const bool done = child.nextLine(0) == "done";
        interrupted += !done;

        {
            // The open finishes or rolls back what the kill left.
            auto db = RecordDb::open(dir.file(files::kSubscribers), ShareMode::Exclusive);
            ASSERT_TRUE(db.isOk()) << db.message().toStdString();
            ASSERT_EQ((*db)->recordCount(), kHouseholds + 1);
            const std::optional<bool> whole = wholeOrNothing(job, **db);
            ASSERT_TRUE(whole.has_value()) << "killed at " << point << " of the run";
            if (done)
                EXPECT_TRUE(*whole) << "the run reported its end, so all of it must be there";
        }
        EXPECT_EQ(integrity(dir.file(files::kSubscribers)), QStringLiteral("ok"));
        EXPECT_EQ(integrity(dir.file(files::kSubscribersMemo)), QStringLiteral("ok"));
    }
    EXPECT_GT(interrupted, 0) << "no kill fell inside a run of " << runMs << " ms";
}

} // namespace

TEST(RolloverKill, MonthlyRolloverLandsWholeOrNotAtAll)
{
    killDuringRuns(Job::Rollover);
}

TEST(RolloverKill, NewYearRolloverLandsWholeOrNotAtAll)
{
    killDuringRuns(Job::NewYear);
}
