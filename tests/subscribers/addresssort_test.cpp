/*
 * Checks that sorting households by address reorders the records and changes nothing else. Most
 * tests run sortByAddress on a fixture's office; others call writeSortedByAddress, which builds a
 * sorted copy at a scratch path, and then replaceBySortedCopy, which puts it in place, so that
 * something can happen between the two. Both sortByAddress and the replacing step take a function
 * that opens the database again and report that reopening in a separate Status. After a sort the
 * tests fetch the database through the fixture again instead of keeping an earlier reference. The
 * later parts cancel a sort from its progress reports and kill a child process during the swap.
 */
#include "subscribers/addresssort.h"

#include "billing/journal.h"
#include "storage/recordsql.h"
#include "subscribers/subscriberfixture.h"

#include "support/childprocess.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <map>

using namespace vendrel;

namespace vendrel::test {
// A fixed name and time for the sorts, so that nothing depends on the wall clock.
const Actor kSortActor{QStringLiteral("管理员"), QDateTime(QDate(2009, 1, 5), QTime(9, 0))};
}

namespace {

// Handed to the sort as its way to get an open database back. It opens exclusively, as the sort's
// owner held it, and asks for the header check only.
Result<std::unique_ptr<RecordDb>> openAgain(const QString &mainPath)
{
    return RecordDb::open(mainPath, ShareMode::Exclusive, OpenCheck::Header);
}

class AddressSort : public ::testing::Test {
protected:
    QString scratch() const { return f.file(files::kSortScratch); }
    // Returns the sort's own result and checks the reopening apart from it. Tests that expect a
    // failed sort thereby also check that the office got its database back.
    Status sort()
    {
        Status reopened;
        const Status sorted = sortByAddress(*f.office, scratch(), test::kSortActor, openAgain, reopened);
        EXPECT_TRUE(reopened.isOk()) << reopened.message().toStdString();
        return sorted;
    }
    test::SubscriberFixture f;
};

} // namespace

TEST_F(AddressSort, OrdersSubscribersByAddressKeepingTheSystemRecordFirst)
{
    // These become records 2 to 7, after the system record. Sorted, 丙 with its empty address takes
    // record 2 and 甲 moves from 2 to 6; 东庄10号 precedes 东庄2号 because the digits compare as text, 1
    // before 2.
    f.addHouseholds({{QStringLiteral("甲"), QStringLiteral("东庄10号")},
                     {QStringLiteral("乙"), QStringLiteral("北关1号")},
                     {QStringLiteral("丙"), QString()},
                     {QStringLiteral("丁"), QStringLiteral("东庄2号")},
                     {QStringLiteral("戊"), QStringLiteral("北关1号")},
                     {QStringLiteral("己"), QStringLiteral("阿村")}});
    RecordDb &db = f.db();
    db.go(2);
    // 甲 gets a memo text, an amount and a phone number, which are looked for again in record 6
    // after the sort.
    ASSERT_TRUE(db.appendMemo(sub::PaymentLog, QStringLiteral("\r\n    2009年1月5日该户缴费:30元  经办人:管理员")).isOk());
    ASSERT_TRUE(db.modify({{sub::Arrears, 12.5}, {sub::Phone, 5551234LL}}).isOk());
    ASSERT_TRUE(db.indexField(sub::Name).isOk());
    // Kept as values, because after the sort they are compared with what f.db() gives then; the
    // reference db is not used past that point.
    const QDateTime created = db.created();
    const QByteArray identity = db.pairIdentity();
    const qint64 changes = db.changeCounter();
    // Record 4 is 丙 now and 乙 after the sort: the position is kept, not the household.
    db.go(4);

    ASSERT_TRUE(sort().isOk());
    EXPECT_EQ(f.db().recNo(), 4) << "the same record number stays current";

    // GBK order: pinyin for common characters (a, bei, dong), then digits as text;
    // equal addresses keep their old order.
    const QStringList sorted{QString(), QStringLiteral("丙"), QStringLiteral("己"), QStringLiteral("乙"),
                             QStringLiteral("戊"), QStringLiteral("甲"), QStringLiteral("丁")};
    EXPECT_EQ(f.column(sub::Name), sorted);
    f.db().go(1);
    EXPECT_EQ(f.db().date(sub::Rollover), f.clock.now()) << "the system record stays record 1";
    f.db().go(6);
    EXPECT_EQ(f.db().text(sub::PaymentLog), QStringLiteral("\r\n    2009年1月5日该户缴费:30元  经办人:管理员"));
    EXPECT_DOUBLE_EQ(f.db().number(sub::Arrears), 12.5);
    EXPECT_EQ(f.db().value(sub::Phone).toLongLong(), 5551234LL);
    // The same pair to everything that keeps track of it, one change on.
    EXPECT_EQ(f.db().created(), created);
    EXPECT_EQ(f.db().pairIdentity(), identity);
    // However many records move, the whole sort counts as a single change.
    EXPECT_EQ(f.db().changeCounter(), changes + 1);
    // The index on the name was made before the sort, when 甲 was record 2; a search must now
    // answer 6.
    EXPECT_EQ(f.db().findEqual({{sub::Name, QStringLiteral("甲")}}).value(), std::vector<int>{6});
    for (const QString &gone : {scratch(), RecordDb::memoPathFor(scratch()), swapIntentPath(f.file(files::kSubscribers))})
        EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();

    // Sorting a sorted database changes nothing.
    f.db().go(4);
    // Equal addresses keep their order, so a second run has nothing to move: 乙 stays before 戊.
    ASSERT_TRUE(sort().isOk());
    EXPECT_EQ(f.db().recNo(), 4);
    EXPECT_EQ(f.column(sub::Name), sorted);
}

TEST_F(AddressSort, ALeftoverScratchFileIsReplaced)
{
    f.addHouseholds({{QStringLiteral("甲"), QStringLiteral("西庄")}, {QStringLiteral("乙"), QStringLiteral("东庄")}});
    // Both halves of the scratch pair are filled with text that is no database, so the sort has to
    // replace them rather than open or extend them.
    for (const QString &path : {scratch(), RecordDb::memoPathFor(scratch())}) {
        QFile junk(path);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("left from an earlier run");
    }
    ASSERT_TRUE(sort().isOk());
    EXPECT_EQ(f.column(sub::Name), (QStringList{QString(), QStringLiteral("乙"), QStringLiteral("甲")}));
}

// The records move; each household keeps its id, so the journal beside them
// still tells each one's history, and gains the sort's own entry.
TEST_F(AddressSort, TheJournalStaysWholeAndEachHouseholdKeepsItsHistory)
{
    f.addHouseholds({{QStringLiteral("甲"), QStringLiteral("西庄")}, {QStringLiteral("乙"), QStringLiteral("东庄")},
                     {QStringLiteral("甲"), QStringLiteral("北关")}}); // names repeat: the id tells them apart
    const Actor admin{QStringLiteral("管理员"), f.clock.now()};
    // Keyed by address because the three addresses differ while 甲 occurs twice.
    std::map<QString, qint64> idByAddress;
    for (int pos = 2; pos <= f.db().recordCount(); ++pos) {
        f.db().go(pos);
        idByAddress[f.db().text(sub::Address)] = f.db().currentOrigin().record;
        // Before and after are the same record; the entry only has to exist, one for each
        // household.
        JournalEntry entry = householdEntry(JournalKind::Modify, f.db(), f.record(pos), f.record(pos), admin);
        ASSERT_TRUE(appendJournal(f.db(), entry).isOk());
    }
    const std::vector<JournalEntry> before = journalOfDay(f.db(), f.clock.now().date()).value();
    ASSERT_TRUE(sort().isOk());
    const std::vector<JournalEntry> after = journalOfDay(f.db(), f.clock.now().date()).value();
    ASSERT_EQ(after.size(), before.size() + 1);
    // Everything but the last entry must be equal and in the same order, so the sort may add to
    // the journal but not rewrite it.
    EXPECT_EQ(std::vector<JournalEntry>(after.begin(), after.end() - 1), before);
    EXPECT_EQ(after.back().kind, JournalKind::SortByAddress);
    for (int pos = 2; pos <= f.db().recordCount(); ++pos) {
        f.db().go(pos);
        const QString address = f.db().text(sub::Address);
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(f.db().currentOrigin().record, idByAddress[address]);
        const std::vector<JournalEntry> own = journalOfHousehold(f.db(), f.db().currentOrigin().record).value();
        // One entry means that the sort's own entry is not counted as part of a household's
        // history.
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own.front().name, f.db().text(sub::Name));
    }
}

TEST_F(AddressSort, AFailedSortLeavesTheDatabaseAsItWas)
{
    f.addHouseholds({{QStringLiteral("甲"), QStringLiteral("西庄")}, {QStringLiteral("乙"), QStringLiteral("东庄")}});
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(files::kSortScratch)); // a folder where the copy should go
    f.db().go(3);
    EXPECT_FALSE(sort().isOk());
    // This is the stored order; a sort would have put 乙 of 东庄 before 甲 of 西庄.
    EXPECT_EQ(f.column(sub::Name), (QStringList{QString(), QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(f.db().recNo(), 3);
}

// A copy made before the database changed again is never put in its place.
TEST_F(AddressSort, AnOutdatedCopyIsNotPutInPlace)
{
    const struct {
        const char *change;
        std::function<void(test::SubscriberFixture &)> make;
    } cases[] = {
        {"a household added", [](test::SubscriberFixture &f) { f.addHouseholds({{QStringLiteral("丙"), QStringLiteral("北关")}}); }},
        {"a household changed",
         [](test::SubscriberFixture &f) {
             f.db().go(2);
             // A failed ASSERT leaves only this lambda, and the test goes on after it.
             ASSERT_TRUE(f.db().modify({{sub::Address, QStringLiteral("北关")}}).isOk());
         }},
    };
    for (const auto &c : cases) {
        // Each case changes the database, so each gets a fixture of its own.
        test::SubscriberFixture fresh;
        fresh.addHouseholds({{QStringLiteral("甲"), QStringLiteral("西庄")}, {QStringLiteral("乙"), QStringLiteral("东庄")}});
        const QString scratch = fresh.file(files::kSortScratch);
        ASSERT_TRUE(writeSortedByAddress(fresh.db(), scratch).isOk()) << c.change;
        c.make(fresh);
        // Taken after the change: the refused replacement must keep the changed records, including
        // the added 丙, and not go back to the state that was copied.
        const QStringList before = fresh.column(sub::Name);
        Status reopened;
        EXPECT_FALSE(replaceBySortedCopy(*fresh.office, scratch, test::kSortActor, openAgain, reopened).isOk()) << c.change;
        EXPECT_TRUE(reopened.isOk()) << c.change;
        EXPECT_EQ(fresh.column(sub::Name), before) << c.change;
    }
}

TEST_F(AddressSort, ASystemRecordWithAnAddressIsNotMoved)
{
    f.addHouseholds({{QStringLiteral("甲"), QStringLiteral("阿村")}});
    f.db().go(1);
    // 西庄 sorts after 阿村, so ordering by address alone would move the system record to position 2.
    // The sort must refuse instead.
    ASSERT_TRUE(f.db().modify({{sub::Address, QStringLiteral("西庄")}}).isOk());
    EXPECT_FALSE(sort().isOk());
    EXPECT_EQ(f.column(sub::Address), (QStringList{QStringLiteral("西庄"), QStringLiteral("阿村")}));
}

// --- Progress and cancel ---------------------------------------------------------

namespace {

struct Report {
    int done;
    int total;
};

class AddressSortProgress : public AddressSort {
protected:
    void SetUp() override
    {
        // Enough households, a third with a payment log, for SQLite to report
        // several times while it copies them; and journal entries beside them.
        RecordDb &db = f.db();
        ASSERT_TRUE(db.beginTransaction().isOk());
        for (int i = 0; i < kHouseholds; ++i) {
            // The numbers run backwards, from 东庄03000号 for the first household to 东庄00001号 for the
            // last, so sorting reverses them. Padding to five digits makes text order equal to
            // number order.
            ASSERT_TRUE(db.add({{sub::Name, QStringLiteral("户%1").arg(i)},
                                {sub::Address, QStringLiteral("东庄%1号").arg(kHouseholds - i, 5, 10, QLatin1Char('0'))}})
                            .isOk());
            // appendMemo takes no position: it relies on add() having left the new record current.
            if (i % 3 == 0)
                ASSERT_TRUE(db.appendMemo(sub::PaymentLog, QStringLiteral("\r\n    2009年1月5日该户缴费:30元")).isOk());
        }
        ASSERT_TRUE(db.commit().isOk());
        const Actor admin{QStringLiteral("管理员"), f.clock.now()};
        // The first two households and the last one, record 3001, get journal entries.
        for (int pos : {2, 3, kHouseholds + 1}) {
            JournalEntry entry = householdEntry(JournalKind::Modify, db, f.record(pos), f.record(pos), admin);
            ASSERT_TRUE(appendJournal(db, entry).isOk());
        }
        db.go(5);
    }
    Status sortWith(const Progress &progress)
    {
        Status reopened;
        const Status sorted = sortByAddress(*f.office, scratch(), test::kSortActor, openAgain, reopened, progress);
        EXPECT_TRUE(reopened.isOk()) << reopened.message().toStdString();
        return sorted;
    }
    // Reads both files of the pair, records and memo texts, so one comparison covers every byte of
    // them.
    QByteArray livePair() const
    {
        const QString main = f.file(files::kSubscribers);
        return f.files.readAll(main) + f.files.readAll(RecordDb::memoPathFor(main));
    }
    static constexpr int kHouseholds = 3000;
};

} // namespace

TEST_F(AddressSortProgress, AFinishedSortReportsFromTheStartToTheEnd)
{
    std::vector<Report> reports;
    // Returning true lets the sort go on; false cancels it.
    ASSERT_TRUE(sortWith([&](int done, int total) {
                    reports.push_back({done, total});
                    return true;
                }).isOk());
    ASSERT_GT(reports.size(), 3u) << "reports from inside SQLite, not only at the start and the end";
    const int total = reports.front().total;
    EXPECT_GT(total, 0);
    EXPECT_EQ(reports.front().done, 0);
    EXPECT_EQ(reports.back().done, total);
    for (size_t i = 1; i < reports.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reports[i].total, total);
        // Equal values in a row are allowed; only going backwards is not.
        EXPECT_GE(reports[i].done, reports[i - 1].done);
    }
    // Record 1 is the system record, so record 5 is the fourth household in order. Before the sort
    // it was 东庄02997号.
    EXPECT_EQ(f.db().text(sub::Address), QStringLiteral("东庄00004号")) << "sorted, record 5 current";
}

// A cancel at any report, the first before SQLite starts, the last after it has
// written everything, leaves the live pair (records, memo texts, journal), the
// cursor and the folder as they were.
TEST_F(AddressSortProgress, ACancelAtAnyReportChangesNothing)
{
    int reports = 0;
    const QString counting = f.file(QStringLiteral("counting.kvf"));
    // A trial copy to another path counts the reports of a full run. The condition holds at each
    // call, so it never cancels; the sort below must report at least this often for the last
    // cancel point to be reached.
    ASSERT_TRUE(writeSortedByAddress(f.db(), counting, [&](int, int) { return ++reports > 0; }).isOk());
    // Removed before the folder is listed, or the list would include the trial copy.
    ASSERT_TRUE(RecordDb::removeFiles(counting));
    ASSERT_GT(reports, 3);
    const QByteArray before = livePair();
    const QStringList addresses = f.column(sub::Address);
    const std::vector<JournalEntry> journal = journalOfDay(f.db(), f.clock.now().date()).value();
    const QStringList folder = QDir(f.dir.path()).entryList(QDir::Files);
    for (const int cancelAt : {1, 2, reports / 2, reports - 1, reports}) {
        SCOPED_TRACE(cancelAt);
        int calls = 0;
        // Cancels at call number cancelAt: with 2, the first call gives 1 < 2 and goes on, the
        // second gives 2 < 2 and stops.
        const Status sorted = sortWith([&](int, int) { return ++calls < cancelAt; });
        EXPECT_TRUE(isCancelled(sorted)) << sorted.message().toStdString();
        EXPECT_EQ(calls, cancelAt) << "no report after the cancel";
        EXPECT_EQ(livePair(), before);
        EXPECT_EQ(f.column(sub::Address), addresses);
        EXPECT_EQ(journalOfDay(f.db(), f.clock.now().date()).value(), journal);
        // Also relies on f.column() above leaving the cursor where it was.
        EXPECT_EQ(f.db().recNo(), 5);
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files), folder) << "the scratch pair is gone";
    }
}

// --- A crash in the middle of putting the sorted copy in place --------------------

namespace {

// The more records there are, the longer the swap lasts and the likelier a kill lands inside it.
constexpr int kCrashRecords = 30000;

QString crashAddress(int i)
{
    // Reverse order, so that the sorted order differs from the stored one everywhere.
    return QStringLiteral("东庄%1号").arg(kCrashRecords - i, 6, 10, QLatin1Char('0'));
}

// Run by the crash test in a child process: sorts, and is killed while swapping the sorted pair in.
int sortJob(const QString &dir)
{
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
    // Each failing step has its own return value, 1 to 3, which tells them apart.
    if (!db)
        return 1;
    Office office(std::move(*db), test::officeSettings());
    const QString scratch = QDir(dir).filePath(files::kSortScratch);
    if (!writeSortedByAddress(office.subscribers(), scratch))
        return 2;
    // Sent only once the copy is complete, so a parent that waits for this line kills the child
    // during the swap or after it, not while it is still copying.
    test::report("sorted");
    Status reopened;
    if (!replaceBySortedCopy(office, scratch, test::kSortActor, openAgain, reopened) || !reopened)
        return 3;
    test::report("done");
    return 0;
}

// The initializer runs at program start, which puts the job in place before a child looks it up.
// The name must match the one given to ChildProcess below.
const bool kJobRegistered = test::registerChildJob("addresssort", &sortJob);

} // namespace

TEST(AddressSortCrash, KilledWhileReplacingLeavesOneWholeOrder)
{
    const QDateTime created(QDate(2009, 1, 5), QTime(8, 0));
    test::SubscriberFixture f(test::officeSettings(), created);
    ASSERT_TRUE(f.db().beginTransaction().isOk());
    // Name, address and payment log all carry i, so each record can be checked as a whole wherever
    // it ends up.
    for (int i = 0; i < kCrashRecords; ++i)
        f.addRecord({{sub::Name, QStringLiteral("户%1").arg(i)}, {sub::Address, crashAddress(i)},
                     {sub::PaymentLog, QStringLiteral("日志%1").arg(i)}});
    ASSERT_TRUE(f.db().commit().isOk());
    // Closes the parent's handle; the child opens the pair exclusively.
    f.office.reset(); // the child takes the pair

    // Both rounds use the same pair. If the first ended with the new order, the second sorts
    // records that are already sorted, and the checks below still hold.
    for (int delayMs : {0, 20}) {
        test::ChildProcess child("addresssort", f.dir.path());
        ASSERT_EQ(child.nextLine(120000), "sorted");
        QThread::msleep(delayMs);
        child.kill();
        // The swap is quick: the child may have finished it before the kill.
        const bool finished = child.nextLine(0) == "done";

        // The first open after the kill has to cope with whatever the swap left; the test does no
        // tidying before it.
        auto db = RecordDb::open(f.file(files::kSubscribers), ShareMode::Exclusive);
        ASSERT_TRUE(db.isOk()) << db.message().toStdString();
        RecordDb &d = **db;
        ASSERT_EQ(d.recordCount(), kCrashRecords + 1);
        d.go(1);
        EXPECT_EQ(d.text(sub::Name), QString());
        EXPECT_EQ(d.date(sub::Rollover), created);
        // All of the old order, or (killed between the commit and its report) all of the new.
        d.go(2);
        // In the new order record 2 is 户29999, whose address has number 000001; in the old order
        // it is 户0.
        const bool sorted = d.text(sub::Name) == QStringLiteral("户%1").arg(kCrashRecords - 1);
        // A child that reported the end must have left the new order. Without that report either
        // order is accepted.
        EXPECT_TRUE(sorted || !finished);
        // The sort's entry came with the sorted records, and only with them.
        const Result<std::optional<JournalEntry>> entry = lastJournalOfKind(d, JournalKind::SortByAddress);
        ASSERT_TRUE(entry.isOk());
        EXPECT_EQ(entry->has_value(), sorted);
        for (int pos = 2; pos <= kCrashRecords + 1; ++pos) {
            // Old order: record 2 holds i = 0 and record 30001 holds 29999. New order: record 2
            // holds 29999 and record 30001 holds 0.
            const int i = sorted ? kCrashRecords + 1 - pos : pos - 2;
            d.go(pos);
            ASSERT_EQ(d.text(sub::Name), QStringLiteral("户%1").arg(i)) << pos;
            ASSERT_EQ(d.text(sub::Address), crashAddress(i));
            // The payment log is a memo text, kept in the pair's other file, so a mismatch here
            // would show records of one order joined to memos of the other.
            ASSERT_EQ(d.text(sub::PaymentLog), QStringLiteral("日志%1").arg(i));
        }
    }
}
