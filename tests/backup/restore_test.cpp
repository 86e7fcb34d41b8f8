/*
 * Tests restoring a backup over the live pair of database files, from the listing of the backups
 * to what a killed restore leaves behind. A test copies the live pair into a backup folder,
 * changes the live data so that the two differ, lists the folders with findBackups and hands one
 * entry to restoreBackup, or to restoreBackupClosed when no office has the pair open. It then
 * compares records or bytes read before and after, so the order of save, change and snapshot
 * decides what a comparison proves. The last part runs the restore in a child process that is
 * killed part way.
 */
#include "backup/restore.h"
#include "billing/journal.h"

#include "backup/backupfixture.h"
#include "backup/floppy.h"
#include "backup/killingfilesystem.h"
#include "backup/ondemandbackup.h"
#include "storage/journal.h"
#include "support/childprocess.h"
#include "support/faultyfilesystem.h"
#include "support/rawsql.h"

#include <QFile>
#include <QRegularExpression>

using namespace vendrel;

namespace {

// Its helpers make a backup by copying files instead of running the backup code, so a test can put
// a pair of a chosen age into a folder of its choice.
class Restore : public ::testing::Test {
protected:
    // The live pair as it is now, copied into folder (relative to the program
    // directory), its main file dated secondsAgo before now.
    void saveLive(const QString &folder, int secondsAgo)
    {
        const QString target = f.file(folder);
        ASSERT_TRUE(QDir().mkpath(target));
        // The office holds the pair exclusively, so the files are copied while it is closed; the
        // opener then gives the office its database again. An ASSERT inside the lambda leaves only
        // the lambda.
        const Status reopened = f.office->withSubscribersClosed(
            [&](const QString &liveMain) {
                for (const QString &from : {liveMain, RecordDb::memoPathFor(liveMain)}) {
                    const QString to = QDir(target).filePath(QFileInfo(from).fileName());
                    // QFile::copy does not overwrite, and some tests save into the same folder
                    // more than once.
                    QFile::remove(to);
                    ASSERT_TRUE(QFile::copy(from, to));
                }
            },
            f.opener());
        ASSERT_TRUE(reopened.isOk());
        QFile main(QDir(target).filePath(files::kSubscribers));
        ASSERT_TRUE(main.open(QIODevice::ReadWrite));
        // The time is set after the copy, on the main file only, because the listing takes a
        // backup's time from there. Setting it needs the file open.
        ASSERT_TRUE(main.setFileTime(f.clock.now().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    }
    // Relies on addHouseholds leaving the new household as the current record, since modify writes
    // to the current one.
    void addPaying(const QString &name, double arrears, double paid)
    {
        f.addHouseholds({{name, QStringLiteral("东庄8号")}});
        ASSERT_TRUE(f.db().modify({{sub::Arrears, arrears}, {sub::YearTotal, paid}}).isOk());
    }
    // The result points into found, so that vector must outlive it and stay unchanged. A missing
    // place fails the test and gives null.
    const FoundBackup *backupAt(const std::vector<FoundBackup> &found, const QString &place)
    {
        for (const FoundBackup &b : found)
            if (b.place == QDir::toNativeSeparators(place))
                return &b;
        ADD_FAILURE() << "no backup at " << place.toStdString();
        return nullptr;
    }
    // Whatever becomes of the restore, the office must have a database open again afterwards. That
    // is why reopened is checked here, apart from the result, for failing restores too.
    Result<RestoreDone> restore(const FoundBackup &backup, FileSystem &fs)
    {
        Status reopened;
        Result<RestoreDone> done = restoreBackup(*f.office, fs, f.services.locations, backup, {QStringLiteral("管理员"), f.clock.now()}, f.opener(), reopened);
        EXPECT_TRUE(reopened.isOk()) << reopened.message().toStdString();
        return done;
    }
    Result<RestoreDone> restore(const FoundBackup &backup) { return restore(backup, f.files); }

    test::BackupFixture f;
};

// Truncating first makes the file exactly as long as bytes, whatever it held before.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST_F(Restore, EveryKindOfBackupIsListedWithItsTotalsAndRestoresItsRecords)
{
    // Each backup holds one more household than the one before it, so each is told apart.
    struct Case {
        BackupKind kind;
        QString folder;
    };
    const std::vector<Case> cases{
        {BackupKind::Month, QStringLiteral("12/2026年12月1日")},
        {BackupKind::Daily, QStringLiteral("2026年12月14日")},
        {BackupKind::OnDemand, files::kOnDemandBackupDir},
        {BackupKind::BeforeImport, kBeforeImportDir},
        {BackupKind::Floppy, QStringLiteral("drive-a")},
    };
    // The live records at the moment each backup was taken, by folder: what restoring that folder
    // must bring back.
    std::map<QString, QStringList> saved;
    for (size_t i = 0; i < cases.size(); ++i) {
        addPaying(QStringLiteral("户%1").arg(i), 10.5 * double(i + 1), 100.25);
        // Later cases are younger: with five cases the first is dated 300 seconds back and the
        // last 60.
        saveLive(cases[i].folder, int(cases.size() - i) * 60);
        saved[cases[i].folder] = f.records(f.db());
    }
    // One more household makes the live data differ from the newest backup as well, so even that
    // restore has something to change.
    addPaying(QStringLiteral("最新"), 1, 1);
    // Not a backup: a dated folder without the pair, another name, the live pair itself.
    ASSERT_TRUE(QDir().mkpath(f.file(QStringLiteral("2026年12月2日"))));
    ASSERT_TRUE(QDir().mkpath(f.file(QStringLiteral("其他"))));

    const std::vector<FoundBackup> found = findBackups(f.files, f.services.locations);
    ASSERT_EQ(found.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].folder.toStdString());
        // With five cases, case 0 is the oldest and stands at found[4], case 4 at found[0].
        const FoundBackup &b = found[cases.size() - 1 - i]; // newest first
        EXPECT_EQ(b.kind, cases[i].kind);
        // A floppy is named by its drive path, the other kinds by their folder relative to the
        // program directory.
        EXPECT_EQ(b.place, QDir::toNativeSeparators(cases[i].kind == BackupKind::Floppy ? f.drive() : cases[i].folder));
        EXPECT_TRUE(b.problem.isOk()) << b.problem.message().toStdString();
        EXPECT_EQ(b.time, f.clock.now().addSecs(-int(cases.size() - i) * 60));
        // The fixture's three households, one of them 12.5 in arrears, and those added.
        EXPECT_EQ(b.totals.households, int(3 + i + 1));
        // Household number n adds n times 10.5 yuan. For i = 2 that is 10.5 + 21 + 31.5 = 63, and
        // with the fixture's 12.5 it makes 75.5 yuan, or 1250 + 1050 × 6 = 7550 fen.
        EXPECT_EQ(b.totals.arrears, Money::fromFen(1250 + 1050 * qint64((i + 1) * (i + 2) / 2)));
        EXPECT_EQ(b.totals.yearTotal, Money::fromFen(10025 * qint64(i + 1)));
    }

    // The restores run one after another on the same office, so what a round replaces is what the
    // round before restored.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QStringList before = f.records(f.db());
        // A cache built from the replaced records would show households that are gone, so the
        // restore has to delete it.
        ASSERT_TRUE(f.files.writeAll(f.file(files::kTreeCache), "tree of the replaced data"));
        // Any place other than the first subscriber will do; it makes the reset to the first one
        // visible.
        f.office->setCurrentRecord(5);
        // Listed anew in each round, because the previous restore has added or replaced the copy
        // kept before a restore.
        const std::vector<FoundBackup> now = findBackups(f.files, f.services.locations);
        const FoundBackup *b = backupAt(now, c.kind == BackupKind::Floppy ? f.drive() : c.folder);
        ASSERT_NE(b, nullptr);
        const Result<RestoreDone> done = restore(*b);
        ASSERT_TRUE(done.isOk()) << done.message().toStdString();
        EXPECT_EQ(f.records(f.db()), saved[c.folder]);
        EXPECT_EQ(done->totals.households, b->totals.households);
        EXPECT_TRUE(done->kept.isOk());
        // The kept copy holds the records from just before this restore, not those of an earlier
        // round.
        EXPECT_EQ(f.records(QDir(f.file(kBeforeRestoreDir)).filePath(files::kSubscribers)), before);
        EXPECT_FALSE(QFile::exists(f.file(files::kTreeCache)));
        EXPECT_EQ(f.office->currentRecord(), Office::kFirstSubscriber);
        EXPECT_FALSE(RecordDb::open(f.file(files::kSubscribers), ShareMode::Shared).isOk()) << "opened exclusively";
        // The scratch copy which the backup passes through on its way to the live name must not
        // stay behind.
        EXPECT_FALSE(QFile::exists(f.file(QStringLiteral("xdgjhf.kvf"))));
        EXPECT_EQ(f.records(b->mainPath), saved[c.folder]) << "the backup itself is left as it was";
        // The restored pair's journal ends with the restore, written before the swap.
        const std::vector<JournalEntry> journal = journalOfDay(f.db(), f.clock.now().date()).value();
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back().kind, JournalKind::Restore);
        EXPECT_TRUE(journal.back().detail.startsWith(QStringLiteral("从") + b->place)) << journal.back().detail.toStdString();
    }
}

TEST_F(Restore, ARestoreIsUndoneByRestoringTheCopyItKept)
{
    saveLive(files::kOnDemandBackupDir, 60);
    addPaying(QStringLiteral("赵六"), 20, 30);
    const QStringList current = f.records(f.db());
    const std::vector<FoundBackup> found = findBackups(f.files, f.services.locations);
    ASSERT_TRUE(restore(*backupAt(found, files::kOnDemandBackupDir)).isOk());
    const QStringList restored = f.records(f.db());
    // Without a difference here the undo below would prove nothing.
    ASSERT_NE(restored, current);

    // The kept copy came into being with the restore, so the earlier listing does not have it.
    const std::vector<FoundBackup> again = findBackups(f.files, f.services.locations);
    const FoundBackup *kept = backupAt(again, kBeforeRestoreDir);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->kind, BackupKind::BeforeRestore);
    // The fixture's three households and 赵六.
    EXPECT_EQ(kept->totals.households, 4);
    // The backup restored here lies in the very folder into which this restore puts its own kept
    // copy, so its records have to be taken before the folder is replaced.
    ASSERT_TRUE(restore(*kept).isOk());
    EXPECT_EQ(f.records(f.db()), current);
    // The undo keeps what it replaced in turn: the restored state.
    EXPECT_EQ(f.records(QDir(f.file(kBeforeRestoreDir)).filePath(files::kSubscribers)), restored);
}

TEST_F(Restore, ABackupThatDoesNotOpenWholeIsListedAsDamagedAndCannotBeRestored)
{
    // Each case damages a good backup in one way. Where why is left out, the listing only has to
    // report some problem.
    struct Case {
        const char *what;
        std::function<void(const QString &folder)> spoil;
        QString why; // part of the problem
    };
    const std::vector<Case> cases{
        {"zeros", [](const QString &d) { writeBytes(QDir(d).filePath(files::kSubscribers), QByteArray(8192, '\0')); }, {}},
        {"truncated",
         [](const QString &d) {
             QFile main(QDir(d).filePath(files::kSubscribers));
             ASSERT_TRUE(main.resize(main.size() - 100));
         },
         QStringLiteral("截短")},
        {"memo missing", [](const QString &d) { ASSERT_TRUE(QFile::remove(QDir(d).filePath(files::kSubscribersMemo))); }, {}},
        {"foreign memo file",
         [this](const QString &d) {
             // Both files are sound by themselves, but the memo file belongs to another database.
             // Only a check of the two as a pair can find that.
             const QString other = f.file(QStringLiteral("other.kvf"));
             ASSERT_TRUE(RecordDb::create(other, subscriberFields(), f.clock.now()).isOk());
             QFile::remove(QDir(d).filePath(files::kSubscribersMemo));
             ASSERT_TRUE(QFile::copy(RecordDb::memoPathFor(other), QDir(d).filePath(files::kSubscribersMemo)));
         },
         {}},
        {"settings database",
         [this](const QString &d) {
             // A well-formed pair with the wrong fields: it opens as a database and is refused for
             // what it holds.
             RecordDb::removeFiles(QDir(d).filePath(files::kSubscribers));
             ASSERT_TRUE(RecordDb::create(QDir(d).filePath(files::kSubscribers), settingsFields(), f.clock.now()).isOk());
         },
         QStringLiteral("不是本系统的用户数据库")},
    };
    const QString folder = QStringLiteral("2026年12月13日");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Saving again replaces both files, which undoes the damage of the previous case.
        saveLive(folder, 60);
        c.spoil(f.file(folder));
        const QStringList live = f.records(f.db());
        // Taken after the damage, so that the comparison below covers only what the listing and
        // the restores do.
        const auto program = f.treeBytes(f.dir.path());

        const std::vector<FoundBackup> found = findBackups(f.files, f.services.locations);
        const FoundBackup *b = backupAt(found, folder);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->problem.isOk());
        EXPECT_TRUE(b->problem.message().contains(c.why)) << b->problem.message().toStdString();
        EXPECT_FALSE(restore(*b).isOk());
        // Found damaged after it was listed: checked again, refused, nothing changed.
        FoundBackup listedWhole = *b;
        listedWhole.problem = {};
        // Clearing the problem makes the entry look as if the damage came after the listing. The
        // refusal must then come from the restore's own check.
        EXPECT_FALSE(restore(listedWhole).isOk());
        EXPECT_EQ(f.records(f.db()), live);
        // Byte for byte the same folder: no scratch copy, no kept copy and no touched backup.
        EXPECT_TRUE(f.treeBytes(f.dir.path()) == program);
    }
}

// A household whose amounts are no amounts makes a backup's total an error naming
// it, never a total short of it: the backup is listed with that problem.
TEST_F(Restore, ATotalThatCannotCountEveryHouseholdIsAnErrorNamingIt)
{
    // c7 holds the arrears and c12 the year's payments, as the expected messages show. Text is
    // refused even when it reads as a number, like '12.5'. The last two are numbers too large to
    // count: 1e39, and the smallest 64-bit integer, whose absolute value does not fit into 64
    // bits.
    const struct {
        const char *stored; // in 张三's record
        QString named;
    } cases[] = {
        {"c7 = 'abc'", QStringLiteral("第2条记录（张三）的“欠费金额”中存放的不是数值")},
        {"c7 = '12.5'", QStringLiteral("第2条记录（张三）的“欠费金额”中存放的不是数值")},
        {"c7 = 1e39", QStringLiteral("第2条记录（张三）的“欠费金额”超出了一项金额最多能存的131072元")},
        {"c12 = -9223372036854775807 - 1", QStringLiteral("第2条记录（张三）的“本年累交”超出了")},
    };
    const QString folder = QStringLiteral("2026年12月13日");
    const QString backupMain = QDir(f.file(folder)).filePath(files::kSubscribers);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        saveLive(folder, 60);
        test::runSql(backupMain, (QByteArray("UPDATE records SET ") + c.stored + " WHERE id = 2").constData());
        // The changed record must get past the checks made on opening, so that the error asserted
        // below comes from the totals.
        test::resealRecords(backupMain);

        Result<std::unique_ptr<RecordDb>> backup = RecordDb::open(backupMain, ShareMode::Shared);
        ASSERT_TRUE(backup.isOk()) << backup.message().toStdString();
        const Result<PairTotals> totals = pairTotals(**backup);
        EXPECT_FALSE(totals.isOk()) << "a total of " << (totals ? totals->households : 0) << " households";
        EXPECT_TRUE(totals.message().contains(c.named)) << totals.message().toStdString();
        // Dropping the result closes the backup's files before the listing opens them itself.
        backup = Status();

        const std::vector<FoundBackup> found = findBackups(f.files, f.services.locations);
        const FoundBackup *b = backupAt(found, folder);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->problem.message().contains(c.named)) << b->problem.message().toStdString();
    }
}

TEST_F(Restore, AFailureBeforeTheSwapChangesNothingAndOneAfterItIsReported)
{
    using Op = test::FaultyFileSystem::Op;
    // Three states follow one another: the backup with three households, the earlier kept copy
    // with four, the live pair with five. A mix-up of any two would show.
    saveLive(files::kOnDemandBackupDir, 60);
    const QStringList saved = f.records(f.db());
    addPaying(QStringLiteral("赵六"), 20, 30);
    // An earlier restore's kept copy, which a failed one must leave.
    saveLive(kBeforeRestoreDir, 30);
    addPaying(QStringLiteral("钱七"), 20, 30);
    const QStringList live = f.records(f.db());
    const auto kept = f.treeBytes(f.file(kBeforeRestoreDir));
    // The live pair's empty journal, which an exclusive open may keep, is no file of ours.
    const auto ourEntries = [&] { return f.entries(f.dir.path()).filter(QRegularExpression(QStringLiteral("^(?!.*-journal$)"))); };
    // Only names are compared here, to notice a scratch file or an unfinished folder left behind;
    // the records and the kept copy are compared on their own.
    const QStringList entries = ourEntries();
    const std::vector<FoundBackup> found = findBackups(f.files, f.services.locations);
    const FoundBackup *b = backupAt(found, files::kOnDemandBackupDir);
    ASSERT_NE(b, nullptr);

    struct Case {
        const char *what;
        std::function<void(test::FaultyFileSystem &)> fault;
    };
    // Faults in the order of the work ahead of the swap: the first two hit the scratch copy of the
    // backup, the third the still unfinished folder for the live pair. The last leaves 1024 bytes
    // free, too little for a copy of the pair.
    const std::vector<Case> before{
        {"copy of the backup", [](test::FaultyFileSystem &fs) { fs.failOn(Op::CopyFile, QStringLiteral("xdgjhf.edt")); }},
        {"flushing the copy", [](test::FaultyFileSystem &fs) { fs.failOn(Op::SyncFile, QStringLiteral("xdgjhf.kvf")); }},
        {"keeping the live pair", [](test::FaultyFileSystem &fs) { fs.failOn(Op::CopyFile, QStringLiteral("恢复前备份未完成")); }},
        {"no room for the copy", [&](test::FaultyFileSystem &fs) { fs.setFreeSpace(f.dir.path(), 1024); }},
    };
    for (const Case &c : before) {
        SCOPED_TRACE(c.what);
        // A fresh file system for each case keeps one fault from reaching the next.
        test::FaultyFileSystem fs;
        c.fault(fs);
        const Result<RestoreDone> done = restore(*b, fs);
        EXPECT_FALSE(done.isOk());
        EXPECT_FALSE(done.message().isEmpty());
        EXPECT_EQ(f.records(f.db()), live);
        EXPECT_TRUE(f.treeBytes(f.file(kBeforeRestoreDir)) == kept) << "the earlier kept copy stays";
        EXPECT_EQ(ourEntries(), entries) << "the scratch copy goes";
    }

    // Once the pair is swapped, a kept folder that cannot be put in place no
    // longer undoes the restore: it is done, and the message says what is missing.
    test::FaultyFileSystem fs;
    // The unfinished folder is flushed only after the swap, so this fault comes too late to stop
    // the restore.
    fs.failOn(Op::SyncDir, QStringLiteral("恢复前备份未完成"));
    const Result<RestoreDone> done = restore(*b, fs);
    ASSERT_TRUE(done.isOk()) << done.message().toStdString();
    // The result is a success that carries the failure in kept. Callers have to look at both.
    EXPECT_FALSE(done->kept.isOk());
    EXPECT_EQ(f.records(f.db()), saved);
    EXPECT_TRUE(restoredMessage(*done).contains(QStringLiteral("原有的资料没能另存到“恢复前备份”文件夹中")));
}

TEST_F(Restore, TheStartUpRestoresOverADamagedPairAndKeepsItsFiles)
{
    saveLive(files::kOnDemandBackupDir, 60);
    const QStringList saved = f.records(f.db());
    const QString liveMain = f.file(files::kSubscribers);
    // Letting go of the office closes the pair so its main file can be overwritten. From here on
    // the records are read by path, as there is no open database to ask.
    f.office.reset(); // the start-up could not open it
    writeBytes(liveMain, QByteArray(8192, '\x17'));
    const QByteArray damaged = f.files.readAll(liveMain);
    // The memo file is left undamaged, but it must be kept and put back together with its main
    // file.
    const QByteArray memo = f.files.readAll(RecordDb::memoPathFor(liveMain));

    const std::vector<FoundBackup> found = findBackups(f.files, f.services.locations);
    const FoundBackup *b = backupAt(found, files::kOnDemandBackupDir);
    ASSERT_NE(b, nullptr);

    // A swap that cannot happen puts the damaged files back as they were.
    test::FaultyFileSystem fs;
    // The live main file cannot be removed, so the restored one cannot take its name.
    fs.failOn(test::FaultyFileSystem::Op::Remove, liveMain);
    EXPECT_FALSE(restoreBackupClosed(fs, f.services.locations, *b, liveMain, {QStringLiteral("管理员"), f.clock.now()}).isOk());
    EXPECT_EQ(f.files.readAll(liveMain), damaged);
    EXPECT_EQ(f.files.readAll(RecordDb::memoPathFor(liveMain)), memo);

    const Result<RestoreDone> done = restoreBackupClosed(f.files, f.services.locations, *b, liveMain, {QStringLiteral("管理员"), f.clock.now()});
    ASSERT_TRUE(done.isOk()) << done.message().toStdString();
    EXPECT_EQ(f.records(liveMain), saved);
    // The damaged file cannot be read as records, so the kept copy is compared byte by byte.
    EXPECT_EQ(f.files.readAll(QDir(f.file(kBeforeRestoreDir)).filePath(files::kSubscribers)), damaged);
    EXPECT_EQ(f.files.readAll(QDir(f.file(kBeforeRestoreDir)).filePath(files::kSubscribersMemo)), memo);
}

TEST_F(Restore, TheQuestionAndTheMessageNameTheBackupAndTheCurrentData)
{
    // Zero seconds back: the backup's time is the fixture clock's, which the texts show as 09:30.
    saveLive(files::kOnDemandBackupDir, 0);
    addPaying(QStringLiteral("赵六"), 20, 30.5);
    const std::vector<FoundBackup> found = findBackups(f.files, f.services.locations);
    // Read before the restore, while the live pair still has 赵六: 12.5 + 20 = 32.5 yuan in arrears
    // and 30.5 paid.
    const Result<PairTotals> current = pairTotals(f.db());
    ASSERT_TRUE(current.isOk());
    EXPECT_EQ(restoreQuestion(found.at(0), *current),
              QStringLiteral("确定要恢复“随时备份”中的备份吗？\n备份的时间：2009年1月5日 09:30，3户，欠费合计12.5元，本年累交合计0元。\n"
                             "当前的资料：4户，欠费合计32.5元，本年累交合计30.5元，恢复后保存在“恢复前备份”文件夹中。"));
    const Result<RestoreDone> done = restore(found.at(0));
    ASSERT_TRUE(done.isOk());
    EXPECT_EQ(restoredMessage(*done), QStringLiteral("已恢复“随时备份”中2009年1月5日 09:30的备份：3户，欠费合计12.5元，本年累交合计0元。\n"
                                                     "原有的资料已保存在“恢复前备份”文件夹中"));
}

// --- Killed in the middle of a restore ----------------------------------------------

namespace {

// Run by the crash test in a child process: the on-demand backup restored, killed
// before its n-th file change (the argument).
int restoreJob(const QString &dir)
{
    test::KillingFileSystem fs(test::childArgument().toInt());
    // The same layout as the fixture's, with the floppy drive as a folder below the program
    // directory.
    const Locations where(dir, QDir(dir).filePath(QStringLiteral("drive-a")));
    const QDateTime now(QDate(2009, 1, 5), QTime(9, 0));
    // The opener uses the killing file system too, so file changes made through it while opening
    // count as steps.
    const auto open = [&](const QString &path) { return openSubscriberDatabase(fs, path, now); };
    Result<std::unique_ptr<RecordDb>> db = open(where.file(files::kSubscribers));
    if (!db)
        return 1;
    Office office(std::move(*db), RunSettings{});
    const std::vector<FoundBackup> found = findBackups(fs, where);
    const auto backup = std::find_if(found.begin(), found.end(), [](const FoundBackup &b) { return b.kind == BackupKind::OnDemand; });
    if (backup == found.end())
        return 2;
    Status reopened;
    const Result<RestoreDone> done = restoreBackup(office, fs, where, *backup, {QStringLiteral("管理员"), now}, open, reopened);
    if (!done || !reopened)
        return 3;
    // Reached only when the restore succeeded and the database is open again.
    test::report("done");
    return 0;
}

// Registered during static initialisation, before main runs, so a child process already knows the
// job. The name must be the one given to killAtEveryStep.
const bool kRestoreJobRegistered = test::registerChildJob("restore", &restoreJob);

} // namespace

TEST(RestoreCrash, KilledAfterAnyStepLeavesTheOldPairOrTheBackupWithItsEntry)
{
    test::BackupFixture f;
    ASSERT_TRUE(backUpNow(*f.office, f.files, f.services.locations, f.clock.now(), f.opener()).copies.isOk());
    const QStringList backedUp = f.records(f.db());
    // The extra household tells the live pair from the backup, which the check after a kill
    // depends on.
    f.addHouseholds({{QStringLiteral("赵六"), QStringLiteral("东庄9号")}});
    const QStringList live = f.records(f.db());
    // The live pair set aside. The journal is copied by a call of its own, after the records.
    const QString pristine = f.file(QStringLiteral("pristine.kvf"));
    ASSERT_TRUE(f.db().copyTo(pristine, f.clock.now()).isOk());
    ASSERT_TRUE(copyJournalTo(f.db(), pristine).isOk());

    f.killAtEveryStep("restore", pristine, [&](RecordDb &after, int killAt, bool completed) {
        const QStringList now = f.records(after);
        // A mixture of both, or a pair with records missing, equals neither list.
        EXPECT_TRUE(now == live || now == backedUp) << killAt << ": " << now.size() << " records";
        // The restore's entry came with the restored records, and only with them.
        const Result<std::optional<JournalEntry>> entry = lastJournalOfKind(after, JournalKind::Restore);
        ASSERT_TRUE(entry.isOk()) << killAt;
        // An entry without the backup's records would report a restore that never happened; the
        // records without an entry would hide one that did.
        EXPECT_EQ(entry->has_value(), now == backedUp) << killAt;
        // A run that was killed may end on either side of the swap; a run that finished has only
        // one right outcome.
        if (completed)
            EXPECT_EQ(now, backedUp);
    });
}
