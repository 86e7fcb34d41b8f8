// The journal table beside the records: entries come back as written, it is
// made with the first entry, and a whole copy carries it.
#include "storage/journal.h"

#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"
#include "support/tempdir.h"
#include "testdb.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// Builds an entry whose figures all follow from n, so entries with different n differ in many
// fields. For n = 2 the amount is 1440 fen, arrears go from 2500 to 1060, the year total from 2000
// to 3440 and the paid-until date from 10 March to 10 May. n must stay at 9 or below, since 3 + n
// is used as a month. The id is not set here; appendJournal fills it in.
JournalEntry sampleEntry(int n)
{
    JournalEntry e;
    e.time = QDateTime(QDate(2009, 5, 20), QTime(10, 15, n));
    e.role = QStringLiteral("操作员1");
    e.kind = JournalKind::Cash;
    e.household = 7;
    e.recordNo = 3;
    e.name = QStringLiteral("张三");
    e.userNumber = QStringLiteral("001");
    e.amount = Money::fromFen(720 * n);
    e.months = n;
    e.paidUntilBefore = QDateTime(QDate(2009, 3, 10), QTime(0, 0));
    e.paidUntilAfter = QDateTime(QDate(2009, 3 + n, 10), QTime(0, 0));
    e.arrearsBefore = Money::fromFen(2500);
    e.arrearsAfter = Money::fromFen(2500 - 720 * n);
    e.yearTotalBefore = Money::fromFen(2000);
    e.yearTotalAfter = Money::fromFen(2000 + 720 * n);
    e.rolloverBefore = e.rolloverAfter = emptyDate();
    e.receipt = n;
    e.detail = QStringLiteral("收据第%1张").arg(n);
    return e;
}

class Journal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RecordDb::create(path, subscriberFields(), test::createdTime()).isOk());
        db = test::openDb(path);
        ASSERT_TRUE(db);
    }
    // Declaration order matters: path is initialised from dir, and db, declared last, is destroyed
    // first, so the pair is closed before dir goes.
    test::TempDir dir;
    QString path = dir.file(QStringLiteral("xdgj.kvf"));
    std::unique_ptr<RecordDb> db;
};

} // namespace

TEST_F(Journal, EntriesComeBackAsWrittenAndSurviveReopening)
{
    EXPECT_TRUE(journalOfDay(*db, QDate(2009, 5, 20)).value().empty()); // no table yet: an empty journal
    EXPECT_EQ(lastJournalReceipt(*db).value(), 0);
    std::vector<JournalEntry> written{sampleEntry(1), sampleEntry(2)};
    ASSERT_TRUE(appendJournal(*db, written).isOk());
    // appendJournal writes the new ids back into the vector, which lets the comparisons below use
    // written as it stands.
    EXPECT_GT(written[1].id, written[0].id);
    const qint64 changes = db->changeCounter();

    // Closing first is necessary: a plain assignment would open the pair a second time while the
    // old handle still held it.
    db.reset();
    db = test::openDb(path); // the schema check admits the journal
    ASSERT_TRUE(db);
    EXPECT_EQ(db->changeCounter(), changes); // an entry alone changes no record: caches stay current
    EXPECT_EQ(journalOfDay(*db, QDate(2009, 5, 20)).value(), written);
    EXPECT_EQ(journalOfHousehold(*db, 7).value(), written);
    EXPECT_TRUE(journalOfHousehold(*db, 8).value().empty());
    // The id given is itself excluded, so asking after the first entry yields just the second.
    EXPECT_EQ(journalAfter(*db, 7, written[0].id).value(), std::vector<JournalEntry>{written[1]});
    EXPECT_EQ(journalEntry(*db, written[1].id).value(), written[1]);
    EXPECT_EQ(journalEntry(*db, 99).code(), StatusCode::NotFound);
    EXPECT_EQ(lastJournalReceipt(*db).value(), 2);
    EXPECT_TRUE(journalOfDay(*db, QDate(2009, 5, 21)).value().empty());
}

TEST_F(Journal, AnEntryRolledBackWithItsTransactionLeavesNothing)
{
    {
        // Leaving the block without a commit makes the destructor roll back, taking the entry, its
        // new table and the added record together.
        RecordDb::Transaction t(*db);
        JournalEntry e = sampleEntry(1);
        ASSERT_TRUE(appendJournal(*db, e).isOk());
        ASSERT_TRUE(db->add({{sub::Name, QStringLiteral("张三")}}).isOk());
    } // not committed
    EXPECT_TRUE(journalOfDay(*db, QDate(2009, 5, 20)).value().empty());
    EXPECT_EQ(db->recordCount(), 0);
    // A fresh entry, because the first one went through an append that was undone.
    JournalEntry e = sampleEntry(1);
    EXPECT_TRUE(appendJournal(*db, e).isOk()); // the table is made again, with the entry
    EXPECT_EQ(journalOfDay(*db, QDate(2009, 5, 20)).value().size(), 1u);
}

TEST_F(Journal, AWholeCopyCarriesTheJournal)
{
    ASSERT_TRUE(db->add({{sub::Name, QStringLiteral("张三")}}).isOk());
    std::vector<JournalEntry> written{sampleEntry(1), sampleEntry(2), sampleEntry(3)};
    ASSERT_TRUE(appendJournal(*db, written).isOk());
    const QString copy = dir.file(QStringLiteral("copy.kvf"));
    ASSERT_TRUE(db->copyTo(copy, test::createdTime()).isOk());
    // The journal goes over in a second step, after copyTo, because copyTo replaces whatever pair
    // already lies at the target.
    ASSERT_TRUE(copyJournalTo(*db, copy).isOk());
    auto copied = test::openDb(copy);
    ASSERT_TRUE(copied);
    EXPECT_EQ(journalOfDay(*copied, QDate(2009, 5, 20)).value(), written);
    EXPECT_EQ(lastJournalReceipt(*copied).value(), 3);

    // A pair without a journal copies as one without.
    const QString plain = dir.file(QStringLiteral("plain.kvf"));
    // The condition takes no record, and without a copyJournalTo call the new pair gets no
    // journal.
    ASSERT_TRUE(copied->copyTo(plain, test::createdTime(), [](const RecordDb &) { return false; }).isOk());
    auto empty = test::openDb(plain);
    ASSERT_TRUE(empty);
    // Nothing here creates again.kvf, so success shows that a source without a journal needs no
    // existing target.
    ASSERT_TRUE(copyJournalTo(*empty, dir.file(QStringLiteral("again.kvf"))).isOk());
}
