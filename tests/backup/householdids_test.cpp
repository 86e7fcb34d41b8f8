// A household is its id: every way its pair travels (the sort, a floppy and
// back, an on-demand backup restored, the payment backup) carries the id and the
// check values unchanged, so the journal still tells each household's history.
#include "backup/backupfixture.h"
#include "backup/floppy.h"
#include "backup/ondemandbackup.h"
#include "backup/restore.h"
#include "billing/journal.h"
#include "billing/paymentbackup.h"
#include "billing/undopayment.h"
#include "storage/layouts.h"
#include "subscribers/addresssort.h"

#include <functional>
#include <map>

using namespace vendrel;

namespace {

// Household id -> name and address, of every household of the open database.
std::map<qint64, QString> households(RecordDb &db)
{
    std::map<qint64, QString> ids;
    // The scan moves the database's current record, so its position is kept here and put back at
    // the end, leaving callers on the record they chose.
    const int saved = db.recNo();
    // Households start at position 2, as position 1 is the system record. Keying by id also means
    // two households sharing an id would collapse into one entry, which the size checks in the
    // tests then catch.
    for (db.go(2); !db.atEnd(); db.skip())
        ids[db.currentOrigin().record] = db.text(sub::Name) + QLatin1Char('@') + db.text(sub::Address);
    db.go(saved);
    return ids;
}

// Gives each household an entry of its own, naming it by its id.
void noteEachHousehold(test::BackupFixture &f)
{
    for (int pos = 2; pos <= f.db().recordCount(); ++pos) {
        f.db().go(pos);
        // The same record is passed as both the earlier and the later state, since only the id the
        // entry carries matters here.
        JournalEntry entry = householdEntry(JournalKind::Modify, f.db(), f.record(pos), f.record(pos),
                                            {QStringLiteral("管理员"), f.clock.now()});
        // The address ties the entry to its household: the first test compares it with the end of
        // the "name@address" text from households().
        entry.detail = f.db().text(sub::Address);
        ASSERT_TRUE(appendJournal(f.db(), entry).isOk());
    }
}

// Returns a pointer into the given vector, or null when it holds no on-demand backup. The vector
// must outlive the pointer and stay unchanged while it is used.
const FoundBackup *onDemandBackup(const std::vector<FoundBackup> &found)
{
    for (const FoundBackup &b : found)
        if (b.kind == BackupKind::OnDemand)
            return &b;
    return nullptr;
}

TEST(HouseholdIds, SurviveEveryWayAPairTravelsAndTheJournalFollowsThem)
{
    const Actor admin{QStringLiteral("管理员"), QDateTime(QDate(2009, 1, 5), QTime(9, 0))};
    // Each way must bring the pair back to the state it started from, because the loop below
    // compares against a single snapshot taken beforehand.
    const struct {
        const char *way;
        std::function<void(test::BackupFixture &)> travel;
    } ways[] = {
        {"sort by address",
         [&](test::BackupFixture &f) {
             // The sort and the reopening afterwards report separately, so both need checking
             // before the database is read again.
             Status reopened;
             ASSERT_TRUE(sortByAddress(*f.office, f.file(files::kSortScratch), admin, f.opener(), reopened).isOk());
             ASSERT_TRUE(reopened.isOk());
         }},
        {"floppy export and import",
         [&](test::BackupFixture &f) {
             ASSERT_TRUE(exportToFloppy(f.db(), f.files, f.prompts, f.services.locations, f.clock.now()).isOk());
             const ImportOutcome in = importFromFloppy(*f.office, f.files, f.services.locations, f.clock.now(), f.opener());
             ASSERT_TRUE(in.imported.isOk()) << in.imported.message().toStdString();
             ASSERT_TRUE(in.reopened.isOk());
         }},
        {"on-demand backup restored",
         [&](test::BackupFixture &f) {
             // Nothing is changed between this backup and its restore, so the restored pair must
             // equal the snapshot, journal entries included.
             ASSERT_TRUE(backUpNow(*f.office, f.files, f.services.locations, f.clock.now(), f.opener()).copies.isOk());
             const std::vector<FoundBackup> found = findBackups(f.files, f.services.locations);
             const FoundBackup *backup = onDemandBackup(found);
             ASSERT_TRUE(backup);
             Status reopened;
             const Result<RestoreDone> done =
                 restoreBackup(*f.office, f.files, f.services.locations, *backup, admin, f.opener(), reopened);
             ASSERT_TRUE(done.isOk()) << done.message().toStdString();
             ASSERT_TRUE(reopened.isOk());
         }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        // A fresh fixture for each way keeps the journals apart; with a shared one, the count of
        // one entry per household would fail from the second way on.
        test::BackupFixture f;
        noteEachHousehold(f);
        const std::map<qint64, QString> before = households(f.db());
        // Guards the comparisons below, which would pass without checking anything if the map were
        // empty.
        ASSERT_EQ(before.size(), 3u);
        w.travel(f);
        EXPECT_EQ(households(f.db()), before);
        EXPECT_TRUE(f.db().readEveryRecord().isOk()) << f.db().readStatus().message().toStdString();
        for (const auto &[id, who] : before) {
            const Result<std::vector<JournalEntry>> own = journalOfHousehold(f.db(), id);
            ASSERT_TRUE(own.isOk());
            // One entry was noted per household, so none means the id no longer leads to its
            // history, and more than one means histories were mixed.
            ASSERT_EQ(own->size(), 1u) << who.toStdString();
            EXPECT_TRUE(who.endsWith(own->front().detail)) << who.toStdString();
        }
    }
}

// The payment backup names the household by its id, so an undo after a sort
// still finds the household it belongs to.
TEST(HouseholdIds, ThePaymentBackupNamesTheHouseholdThroughASort)
{
    test::BackupFixture f;
    f.db().go(3); // 李四
    // The id is taken before the sort, because afterwards position 3 may hold another household.
    const qint64 id = f.db().currentOrigin().record;
    const QString dir = f.file(QStringLiteral("交费备份"));
    ASSERT_TRUE(savePaymentBackup(f.files, dir, f.db(), f.record(3), f.clock.now()).isOk());
    Status reopened;
    ASSERT_TRUE(sortByAddress(*f.office, f.file(files::kSortScratch), {QStringLiteral("管理员"), f.clock.now()},
                              f.opener(), reopened)
                    .isOk());
    const Result<PaymentBackup> backup = readPaymentBackup(paymentBackupPath(dir, QStringLiteral("李四")));
    ASSERT_TRUE(backup.isOk()) << backup.message().toStdString();
    EXPECT_EQ(backup->origin.record, id);
    // An origin joins the record's id with the identity of its pair, and the sort must leave both
    // as they were when the backup was saved.
    EXPECT_EQ(backup->origin.pair, f.db().pairIdentity());
    bool found = false;
    for (int pos = 2; pos <= f.db().recordCount(); ++pos) {
        f.db().go(pos);
        // Origin and name must match on the same record, wherever the sort put it.
        found = found || (f.db().currentOrigin() == backup->origin && f.db().text(sub::Name) == QStringLiteral("李四"));
    }
    EXPECT_TRUE(found);
}

// Households that come from elsewhere are new households here.
TEST(HouseholdIds, HouseholdsAddedOrAppendedGetIdsOfTheirOwn)
{
    test::BackupFixture f;
    const std::map<qint64, QString> before = households(f.db());
    const QString other = f.file(QStringLiteral("other.kvf"));
    ASSERT_TRUE(f.db().copyTo(other, f.clock.now()).isOk());
    auto copy = RecordDb::open(other, ShareMode::Shared);
    ASSERT_TRUE(copy.isOk());
    ASSERT_TRUE(f.db().appendFrom(**copy).isOk());
    const std::map<qint64, QString> after = households(f.db());
    // With 3 households before, the result is 3 * 2 + 1 = 7: the 3 already here plus 4 records
    // from the copy. An appended record reusing an id would overwrite a key and make the map
    // smaller.
    EXPECT_EQ(after.size(), before.size() * 2 + 1); // the copy's system record comes along
    // The households already here must keep their ids, each still leading to the same name and
    // address.
    for (const auto &[id, who] : before)
        EXPECT_EQ(after.at(id), who);
}

} // namespace
