// Crash safety for real: a child process working on a pair is killed (SIGKILL)
// in the middle of a many-record transaction, of a content replacement and of a
// pair swap; the next open finds all of the work or none of it, in a valid pair.
// Also exclusive use against a second process, and a killed holder never blocks.
#include "storage/recorddb.h"

#include "support/childprocess.h"
#include "support/tempdir.h"
#include "testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace vendrel;
using namespace vendrel::test;

namespace {

const char *const kLive = "xdgj.kvf";
// Records in the live database of the transaction job, and of each pair the swap job writes.
constexpr int kRecords = 3000;
constexpr int kSwapRecords = 1000;
// Where in one cycle of the child's work the kills fall, as fractions of the cycle.
constexpr double kKillPoints[] = {0.05, 0.25, 0.45, 0.65, 0.85, 0.97};

QString live(const QString &dir)
{
    return QDir(dir).filePath(QString::fromLatin1(kLive));
}

[[noreturn]] void pauseForever()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// --- Child jobs -----------------------------------------------------------------

// Changes every record and appends to every memo in one transaction per round,
// adds one record per round, and reports each commit.
int transactionsJob(const QString &dir)
{
    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(live(dir), ShareMode::Exclusive);
    if (!opened)
        return 1;
    RecordDb &db = **opened;
    for (int round = 1;; ++round) {
        if (!db.beginTransaction())
            return 2;
        for (db.first(); !db.atEnd(); db.skip()) {
            if (!db.modify({{f::Int64, round}}) || !db.appendMemo(f::Memo, QStringLiteral("|%1").arg(round)))
                return 3;
        }
        if (!db.add({{f::Text, QStringLiteral("g%1").arg(round)}, {f::Int64, round}}) || !db.commit())
            return 4;
        report("committed " + QByteArray::number(round));
    }
}

// Replaces the live content by a.kvf and b.kvf in turn.
int replaceJob(const QString &dir)
{
    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(live(dir), ShareMode::Exclusive);
    Result<std::unique_ptr<RecordDb>> a = RecordDb::open(QDir(dir).filePath(QStringLiteral("a.kvf")));
    Result<std::unique_ptr<RecordDb>> b = RecordDb::open(QDir(dir).filePath(QStringLiteral("b.kvf")));
    if (!opened || !a || !b)
        return 1;
    for (int round = 1;; ++round) {
        if (!(*opened)->replaceContentFrom(round % 2 ? **a : **b))
            return 2;
        report("replaced " + QByteArray::number(round));
    }
}

// Writes a new pair tep.kvf whose records all hold the round number, and swaps it in.
int swapJob(const QString &dir)
{
    const QString tep = QDir(dir).filePath(QStringLiteral("tep.kvf"));
    for (int round = 1;; ++round) {
        if (!RecordDb::create(tep, everyType(), createdTime()))
            return 1;
        {
            Result<std::unique_ptr<RecordDb>> db = RecordDb::open(tep, ShareMode::Exclusive);
            if (!db || !(*db)->beginTransaction())
                return 2;
            for (int i = 1; i <= kSwapRecords; ++i)
                if (!(*db)->add({{f::Int64, round}, {f::Memo, QStringLiteral("g%1").arg(round)}}))
                    return 3;
            if (!(*db)->commit())
                return 4;
        }
        if (!replacePair(tep, live(dir)))
            return 5;
        report("swapped " + QByteArray::number(round));
    }
}

// Holds the live pair exclusively with a transaction half done, until killed.
int holdJob(const QString &dir)
{
    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(live(dir), ShareMode::Exclusive);
    if (!opened || !(*opened)->beginTransaction())
        return 1;
    for ((*opened)->first(); !(*opened)->atEnd(); (*opened)->skip())
        if (!(*opened)->modify({{f::Text, QStringLiteral("改")}}) || !(*opened)->appendMemo(f::Memo, QStringLiteral("+")))
            return 2;
    report("holding");
    pauseForever();
}

// Tries to open the live pair in both modes and says what happened.
int tryOpenJob(const QString &dir)
{
    for (ShareMode mode : {ShareMode::Shared, ShareMode::Exclusive}) {
        Result<std::unique_ptr<RecordDb>> db = RecordDb::open(live(dir), mode);
        report(db ? QByteArray("opened") : "refused " + db.message().toUtf8());
    }
    return 0;
}

const bool kJobsRegistered = registerChildJob("transactions", &transactionsJob)
                             && registerChildJob("replace", &replaceJob) && registerChildJob("swap", &swapJob)
                             && registerChildJob("hold", &holdJob) && registerChildJob("tryopen", &tryOpenJob);

// --- Parent side ------------------------------------------------------------------

// The round a progress line reports ("committed 7" -> 7); -1 when the line is not one.
int roundOf(const QByteArray &line, const QByteArray &word)
{
    const QList<QByteArray> parts = line.split(' ');
    return parts.size() == 2 && parts[0] == word ? parts[1].toInt() : -1;
}

// Waits for the child's first round, times its second, and kills it at the given
// fraction of the third. Returns the last round the child reported.
int killMidRound(ChildProcess &child, const QByteArray &word, double fraction)
{
    int last = roundOf(child.nextLine(), word);
    QElapsedTimer timer;
    timer.start();
    last = std::max(last, roundOf(child.nextLine(), word));
    const qint64 cycle = timer.elapsed();
    QThread::usleep((unsigned long)(cycle * fraction * 1000));
    child.kill();
    // Lines already written before the kill still count as done.
    for (QByteArray line = child.nextLine(0); !line.isEmpty(); line = child.nextLine(0))
        last = std::max(last, roundOf(line, word));
    return last;
}

void makeFilled(const QString &path, int n, const QString &prefix, const QDateTime &created)
{
    ASSERT_TRUE(RecordDb::create(path, everyType(), created).isOk());
    auto db = openDb(path);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->beginTransaction().isOk());
    for (int i = 1; i <= n; ++i)
        ASSERT_TRUE(db->add({{f::Text, prefix + QString::number(i)}, {f::Memo, prefix + QStringLiteral("备%1").arg(i)}}).isOk());
    ASSERT_TRUE(db->commit().isOk());
}

TEST(CrashTest, KilledTransactionLandsWholeOrNotAtAll)
{
    for (double fraction : kKillPoints) {
        TempDir dir;
        ASSERT_TRUE(numberedDb(live(dir.path()), kRecords));
        ChildProcess child("transactions", dir.path());
        const int reported = killMidRound(child, "committed", fraction);
        ASSERT_GE(reported, 1) << "the child never committed";

        auto db = openDb(live(dir.path()));
        ASSERT_TRUE(db) << fraction;
        db->first();
        const int round = int(db->number(f::Int64));
        EXPECT_TRUE(round == reported || round == reported + 1) << round << " after " << reported;
        ASSERT_EQ(db->recordCount(), kRecords + round);
        QString log;
        for (int r = 1; r <= round; ++r)
            log += QStringLiteral("|%1").arg(r);
        for (int pos = 1; pos <= kRecords; ++pos) {
            ASSERT_TRUE(db->go(pos));
            ASSERT_EQ(db->number(f::Int64), round) << pos;
            ASSERT_EQ(db->text(f::Memo), QStringLiteral("m%1").arg(pos) + log) << pos;
        }
        for (int r = 1; r <= round; ++r) {
            ASSERT_TRUE(db->go(kRecords + r));
            ASSERT_EQ(db->text(f::Text), QStringLiteral("g%1").arg(r));
        }
        // And the pair takes the next transaction as usual.
        ASSERT_TRUE(db->beginTransaction().isOk());
        ASSERT_TRUE(db->appendMemo(f::Memo, QStringLiteral("!")).isOk());
        ASSERT_TRUE(db->commit().isOk());
    }
}

TEST(CrashTest, KilledReplacementLeavesOneWholeContent)
{
    const QDateTime liveCreated(QDate(2001, 2, 3), QTime(4, 5, 6));
    for (double fraction : kKillPoints) {
        TempDir dir;
        makeFilled(live(dir.path()), 10, QStringLiteral("x"), liveCreated);
        makeFilled(dir.file(QStringLiteral("a.kvf")), 2500, QStringLiteral("a"), createdTime());
        makeFilled(dir.file(QStringLiteral("b.kvf")), 1500, QStringLiteral("b"), createdTime());
        ChildProcess child("replace", dir.path());
        ASSERT_GE(killMidRound(child, "replaced", fraction), 1);

        auto db = openDb(live(dir.path()));
        ASSERT_TRUE(db) << fraction;
        EXPECT_EQ(db->created(), liveCreated);
        db->first();
        const QString prefix = db->text(f::Text).left(1);
        ASSERT_TRUE(prefix == QStringLiteral("a") || prefix == QStringLiteral("b")) << prefix.toStdString();
        ASSERT_EQ(db->recordCount(), prefix == QStringLiteral("a") ? 2500 : 1500);
        for (int pos = 1; pos <= db->recordCount(); ++pos) {
            ASSERT_TRUE(db->go(pos));
            ASSERT_EQ(db->text(f::Text), prefix + QString::number(pos));
            ASSERT_EQ(db->text(f::Memo), prefix + QStringLiteral("备%1").arg(pos));
        }
    }
}

TEST(CrashTest, KilledSwapIsFinishedByTheNextOpen)
{
    for (double fraction : kKillPoints) {
        TempDir dir;
        ASSERT_TRUE(numberedDb(live(dir.path()), kSwapRecords));
        ChildProcess child("swap", dir.path());
        const int reported = killMidRound(child, "swapped", fraction);
        ASSERT_GE(reported, 1);

        auto db = openDb(live(dir.path()));
        ASSERT_TRUE(db) << fraction;
        ASSERT_EQ(db->recordCount(), kSwapRecords);
        db->first();
        const int round = int(db->number(f::Int64));
        EXPECT_TRUE(round == reported || round == reported + 1) << round << " after " << reported;
        for (db->first(); !db->atEnd(); db->skip()) {
            ASSERT_EQ(db->number(f::Int64), round);
            ASSERT_EQ(db->text(f::Memo), QStringLiteral("g%1").arg(round));
        }
        EXPECT_FALSE(QFile::exists(live(dir.path()) + QStringLiteral(".swap")));
    }
}

TEST(CrashTest, KilledHolderNeverBlocksTheNextOpen)
{
    TempDir dir;
    ASSERT_TRUE(numberedDb(live(dir.path()), 50));
    ChildProcess child("hold", dir.path());
    ASSERT_EQ(child.nextLine(), QByteArray("holding"));
    for (ShareMode mode : {ShareMode::Shared, ShareMode::Exclusive}) {
        Result<std::unique_ptr<RecordDb>> second = RecordDb::open(live(dir.path()), mode);
        ASSERT_FALSE(second.isOk());
        EXPECT_TRUE(second.message().contains(QStringLiteral("正被另一个程序使用"))) << second.message().toStdString();
    }
    child.kill();
    auto db = openDb(live(dir.path()));
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 50);
    EXPECT_EQ(columnTexts(*db, f::Text).first(), QStringLiteral("r1"));
    EXPECT_EQ(columnTexts(*db, f::Memo).last(), QStringLiteral("m50"));
}

TEST(CrashTest, SecondProcessCannotOpenAnExclusivelyOpenedPair)
{
    TempDir dir;
    ASSERT_TRUE(numberedDb(live(dir.path()), 5));
    {
        auto held = openDb(live(dir.path()), ShareMode::Exclusive);
        ASSERT_TRUE(held);
        ChildProcess child("tryopen", dir.path());
        for (int i = 0; i < 2; ++i) {
            const QByteArray line = child.nextLine();
            EXPECT_TRUE(line.startsWith("refused") && line.contains("正被另一个程序使用")) << line.constData();
        }
    }
    ChildProcess child("tryopen", dir.path());
    EXPECT_EQ(child.nextLine(), QByteArray("opened"));
    EXPECT_EQ(child.nextLine(), QByteArray("opened"));
}

} // namespace
