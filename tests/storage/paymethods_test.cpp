// The payment tables beside the journal: they travel with it to a whole copy,
// stay with the office's journal when another pair takes its place, and a
// changed row is damage.
#include "storage/paymethods.h"

#include "storage/journal.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"
#include "support/rawsql.h"
#include "support/tempdir.h"
#include "testdb.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

const QString kWeChat = QStringLiteral("微信");
const QDate kDay(2009, 5, 20);

// Builds a plain payment of 1000 * n fen with receipt n at second n of kDay. All four dates are
// empty, so it moves no paid-until or rollover date; the id and the source are left for pay to
// fill in.
JournalEntry payment(int n, qint64 household)
{
    JournalEntry e;
    e.time = QDateTime(kDay, QTime(10, 15, n));
    e.role = QStringLiteral("操作员1");
    e.household = household;
    e.name = QStringLiteral("张三");
    e.amount = Money::fromFen(1000 * n);
    e.paidUntilBefore = e.paidUntilAfter = e.rolloverBefore = e.rolloverAfter = emptyDate();
    e.receipt = n;
    return e;
}

// Appends a payment of household, by WeChat with reference when one is given.
JournalEntry pay(RecordDb &db, int n, qint64 household, const QString &reference = {})
{
    // The append comes first because the source row is stored under the id it assigns. The source
    // is also set on the returned entry, so that it equals what a later read gives back.
    JournalEntry e = payment(n, household);
    EXPECT_TRUE(appendJournal(db, e).isOk());
    if (!reference.isEmpty()) {
        e.source = {kWeChat, reference, e.time};
        EXPECT_TRUE(writePaymentSource(db, e.id, e.source).isOk());
    }
    return e;
}

class PayTables : public ::testing::Test {
protected:
    // Returns an open pair holding one record. The checks are EXPECT because gtest's fatal ASSERT
    // macros work only in functions returning void.
    std::unique_ptr<RecordDb> makePair(const QString &name)
    {
        const QString path = dir.file(name);
        EXPECT_TRUE(RecordDb::create(path, subscriberFields(), test::createdTime()).isOk());
        auto db = test::openDb(path);
        EXPECT_TRUE(db && db->add({{sub::Name, QStringLiteral("张三")}}).isOk());
        return db;
    }
    test::TempDir dir;
};

} // namespace

TEST_F(PayTables, AWholeCopyCarriesMethodsSourcesAndStatementTotals)
{
    auto db = makePair(QStringLiteral("xdgj.kvf"));
    // One payment with a source and one without, so the copy must keep both cases. A braced list
    // is evaluated left to right, which fixes the order in which the entries are appended.
    const std::vector<JournalEntry> written{pay(*db, 1, 7, QStringLiteral("W1")), pay(*db, 2, 7)};
    ASSERT_TRUE(addPayMethod(*db, QStringLiteral("云闪付")).isOk());
    ASSERT_TRUE(setStatementTotal(*db, kDay, kWeChat, Money::fromFen(1000)).isOk());
    const QString copy = dir.file(QStringLiteral("copy.kvf"));
    ASSERT_TRUE(db->copyTo(copy, test::createdTime()).isOk());
    ASSERT_TRUE(copyJournalTo(*db, copy).isOk());

    // Opened with the integrity check, so the copied tables must pass it as well as read back
    // equal.
    auto copied = RecordDb::open(copy, ShareMode::Exclusive, OpenCheck::Integrity);
    ASSERT_TRUE(copied.isOk()) << copied.message().toStdString();
    EXPECT_EQ(journalOfDay(**copied, kDay).value(), written);
    EXPECT_EQ(readPayMethods(**copied).value(), readPayMethods(*db).value());
    // The whole map is compared: the added method 云闪付 has no total for the day and must not show
    // up with one.
    EXPECT_EQ(statementTotals(**copied, kDay).value(), (std::map<QString, Money>{{kWeChat, Money::fromFen(1000)}}));
}

TEST_F(PayTables, AnIncomingPairGetsTheOfficesTablesAndItsOwnEntriesKeepTheirSourcesAtTheirNewIds)
{
    auto office = makePair(QStringLiteral("xdgj.kvf"));
    const JournalEntry ours = pay(*office, 1, 7, QStringLiteral("W1"));
    ASSERT_TRUE(addPayMethod(*office, QStringLiteral("云闪付")).isOk());
    const QString incomingPath = dir.file(QStringLiteral("incoming.kvf"));
    {
        // The block closes the incoming pair before keepJournalIn is given its path.
        auto incoming = makePair(QStringLiteral("incoming.kvf"));
        pay(*incoming, 2, 8);
        pay(*incoming, 3, 8, QStringLiteral("T3"));
    }
    ASSERT_TRUE(keepJournalIn(*office, incomingPath).isOk());

    auto kept = RecordDb::open(incomingPath, ShareMode::Exclusive, OpenCheck::Integrity);
    ASSERT_TRUE(kept.isOk()) << kept.message().toStdString();
    const std::vector<JournalEntry> entries = journalOfDay(**kept, kDay).value();
    ASSERT_EQ(entries.size(), 3u);
    // The office's entry comes first and unchanged; the incoming pair's two entries follow it, the
    // first still without a source.
    EXPECT_EQ(entries[0], ours);
    EXPECT_EQ(entries[1].source, PaymentSource());
    EXPECT_FALSE(entries[2].origin.isEmpty());
    EXPECT_EQ(entries[2].source.reference, QStringLiteral("T3"));
    // Looking up the reference must give the entry's id in the merged journal, which shows that
    // the source row moved along with its entry.
    EXPECT_EQ(entriesWithReference(**kept, kWeChat, QStringLiteral("T3")).value(), std::vector<qint64>{entries[2].id});
    // One method was added to the office above; the other four are there without being added.
    EXPECT_EQ(readPayMethods(**kept).value().size(), 5u) << "the office's methods";
}

TEST_F(PayTables, AChangedSourceIsDamage)
{
    auto db = makePair(QStringLiteral("xdgj.kvf"));
    pay(*db, 1, 7, QStringLiteral("W1"));
    // The path is copied out while the handle still exists; the reset then closes the pair before
    // the raw SQL changes its file.
    const QString path = db->path();
    db.reset();
    test::runSql(path, "UPDATE payment_ref SET reference = X'5732'");
    // The ordinary open still succeeds, so the damage has to surface when the entries are read.
    auto reopened = test::openDb(path);
    ASSERT_TRUE(reopened);
    const Result<std::vector<JournalEntry>> read = journalOfDay(*reopened, kDay);
    EXPECT_FALSE(read.isOk());
    // W2 is what the row now holds, yet the lookup must fail instead of returning the entry as a
    // match.
    EXPECT_FALSE(entriesWithReference(*reopened, kWeChat, QStringLiteral("W2")).isOk());
}
