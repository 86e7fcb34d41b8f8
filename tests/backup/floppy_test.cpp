/*
 * Moves the subscriber database between the program folder and a floppy drive that is played by a
 * folder, and checks what both sides hold afterwards. A test brings the office and the drive into
 * a known state, snapshots records or raw file bytes, runs an export or an import and compares.
 * Failures come from file systems that refuse an operation, report little free space or kill the
 * process, so the real export and import code runs against them. The crash test starts a child
 * process by a registered job name. The last tests follow the journal, which an import merges, and
 * the fee tables, which it replaces.
 */
#include "backup/floppy.h"

#include "backup/backupfixture.h"
#include "backup/killingfilesystem.h"
#include "billing/householdfees.h"
#include "billing/journal.h"
#include "storage/feetables.h"
#include "support/childprocess.h"
#include "support/faultyfilesystem.h"
#include "support/rawsql.h"

using namespace vendrel;

namespace {

const QString kImported = QStringLiteral("导入成功\n原有的资料已保存在“导入前备份”文件夹中");

// Every test gets its own office, drive, clock and scripted prompts from f, so a damaged drive or
// a moved clock cannot reach the next test. The wrappers hand the same locations and clock to both
// directions.
class Floppy : public ::testing::Test {
protected:
    // Taking the file system as a parameter lets a test put a faulty one under the export alone,
    // while snapshots and preparations still go through the real files.
    Status exportNow(FileSystem &fs) { return exportToFloppy(f.db(), fs, f.prompts, f.services.locations, f.clock.now()); }
    Status exportNow() { return exportNow(f.files); }
    // The import replaces the pair the office holds, so it is given an opener to get the office a
    // database again; how that went is reported in reopened, apart from imported.
    ImportOutcome importNow() { return importFromFloppy(*f.office, f.files, f.services.locations, f.clock.now(), f.opener()); }
    QByteArray bytes(const QString &path) { return f.files.readAll(path); }
    test::BackupFixture f;
};

// A failed ASSERT leaves only this helper, and the calling test goes on with the failure recorded.
// Truncate matters when the new content is shorter than the old: without it the old tail would
// stay.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// Exports, changes the office in several ways, then imports, so that a restored state can be told
// from one that was never touched.
TEST_F(Floppy, ExportThenImportGivesBackTheSameRecordsAndKeepsTheReplacedPair)
{
    const QStringList exported = f.records(f.db());
    ASSERT_TRUE(exportNow().isOk());
    // The listing is compared whole, so any working file left on the drive fails here too.
    EXPECT_EQ(f.entries(f.drive()), (QStringList{files::kSubscribersMemo, files::kSubscribers, files::kBackupSummary}));
    EXPECT_FALSE(QFile::exists(f.file(files::kFloppyScratch)));
    EXPECT_FALSE(QFile::exists(f.file(QStringLiteral("bf.edt"))));
    EXPECT_EQ(f.records(f.onDrive(files::kSubscribers)), exported);

    // The office goes on; the import then brings back the exported state.
    f.addHouseholds({{QStringLiteral("赵六"), QStringLiteral("西庄9号")}});
    // Besides the household added above, an existing record is changed: the import has to undo an
    // addition and an edit. Moving the office to record 5 makes the later check of the first
    // subscriber mean something.
    f.db().go(2);
    ASSERT_TRUE(f.db().modify({{sub::Arrears, 99.0}}).isOk());
    f.office->setCurrentRecord(5);
    const QStringList replaced = f.records(f.db());
    // The cached tree describes the records about to be replaced, so the import has to delete it.
    // It is planted here because the check for its absence would otherwise pass with no work done.
    ASSERT_TRUE(f.files.writeAll(f.file(files::kTreeCache), "old tree"));
    // An import only reads the floppy; these bytes are compared again after it.
    const auto drive = f.folderBytes(f.drive());
    QStringList kept;
    // These files belong to the office and not to the subscriber pair, so they must come through
    // the import unchanged. Hex text keeps a mismatch printable.
    for (const QString &name : {files::kSettings, files::kSettingsMemo, files::kVillages, files::kPrintLayout})
        kept << QString::fromLatin1(bytes(f.file(name)).toHex());

    const ImportOutcome outcome = importNow();
    ASSERT_TRUE(outcome.imported.isOk()) << outcome.message.toStdString();
    ASSERT_TRUE(outcome.reopened.isOk());
    EXPECT_EQ(outcome.message, kImported);
    EXPECT_EQ(f.records(f.db()), exported);
    EXPECT_EQ(f.office->currentRecord(), Office::kFirstSubscriber);
    EXPECT_FALSE(RecordDb::open(f.file(files::kSubscribers), ShareMode::Shared).isOk()) << "opened exclusively";
    EXPECT_FALSE(QFile::exists(f.file(files::kTreeCache)));
    // The folder holds the office as it stood just before the import, with the added household and
    // the 99.0 arrears, not the exported state.
    EXPECT_EQ(f.records(QDir(f.file(kBeforeImportDir)).filePath(files::kSubscribers)), replaced);
    EXPECT_EQ(f.folderBytes(f.drive()), drive);
    QStringList after;
    for (const QString &name : {files::kSettings, files::kSettingsMemo, files::kVillages, files::kPrintLayout})
        after << QString::fromLatin1(bytes(f.file(name)).toHex());
    EXPECT_EQ(after, kept);
    EXPECT_FALSE(QFile::exists(f.file(QStringLiteral("xdgjin.kvf"))));
}

// Each case starts from a good export, damages the drive in one way and expects a refusal that
// gives the reason, leaves the program folder byte for byte as it was and gets the office its
// database back.
TEST_F(Floppy, ARefusedDrivePairChangesNothing)
{
    const QString kvf = f.onDrive(files::kSubscribers);
    const QString edt = f.onDrive(files::kSubscribersMemo);
    const QString other = f.file(QStringLiteral("other.kvf"));
    // The prepare functions capture the paths above by reference, so they may run only while this
    // test's locals exist. An ASSERT inside one ends that function, not the test.
    struct Case {
        const char *what;
        std::function<void()> prepare; // after a good export
        QString why;                   // part of the reason
    };
    const std::vector<Case> cases{
        {"missing .edt", [&] { ASSERT_TRUE(QFile::remove(edt)); }, QStringLiteral("没有 xdgj.edt")},
        {"foreign .edt",
         [&] {
             // A new pair with the right fields has a sound memo file of its own. Beside the
             // exported main file it can be refused only because the two do not belong together.
             ASSERT_TRUE(RecordDb::create(other, subscriberFields(), f.clock.now()).isOk());
             writeBytes(edt, bytes(RecordDb::memoPathFor(other)));
         },
         QStringLiteral("不配套")},
        {"truncated .kvf", [&] { writeBytes(kvf, bytes(kvf).chopped(100)); }, QStringLiteral("截短")},
        {"not a database", [&] { writeBytes(kvf, "这不是数据库"); }, kvf},
        {"memo file not a database", [&] { writeBytes(edt, QByteArray(8192, '\0')); }, edt},
        {"settings database",
         [&] {
             // Both files are replaced, so the pair matches and can be read; what is left to
             // object to is its fields.
             writeBytes(kvf, bytes(f.file(files::kSettings)));
             writeBytes(edt, bytes(f.file(files::kSettingsMemo)));
         },
         QStringLiteral("字段不符")},
        {"a longer name field",
         [&] { test::runSql(kvf, "UPDATE fields SET maxlen = 200 WHERE no = 1"); },
         kvf + QStringLiteral(" 不是本系统的用户数据库（字段不符：第1个字段“用户名称”")},
        {"no system record",
         [&] {
             // The fields are right but the first record added is a household, 张三, so the record
             // the program keeps for itself ahead of the subscribers is absent.
             ASSERT_TRUE(RecordDb::create(other, subscriberFields(), f.clock.now()).isOk());
             auto d = RecordDb::open(other);
             ASSERT_TRUE(d.isOk() && (*d)->add({{sub::Name, QStringLiteral("张三")}}).isOk());
             // Assigning a Status drops the open database, so the pair is closed before its bytes
             // are copied to the drive.
             d = Status();
             writeBytes(kvf, bytes(other));
             writeBytes(edt, bytes(RecordDb::memoPathFor(other)));
         },
         QStringLiteral("没有系统记录")},
        {"empty drive", [&] { ASSERT_TRUE(QFile::remove(kvf) && QFile::remove(edt)); }, QStringLiteral("没有 xdgj.kvf")},
    };
    const QStringList records = f.records(f.db());
    for (const Case &c : cases) {
        // A fresh export repairs what the previous case did to the drive, so the cases do not
        // build on one another.
        ASSERT_TRUE(exportNow().isOk()) << c.what;
        c.prepare();
        // Done before the snapshot, so the helper pair some cases create is not part of the tree
        // being compared.
        RecordDb::removeFiles(other);
        const auto program = f.treeBytes(f.dir.path());

        const ImportOutcome outcome = importNow();
        EXPECT_FALSE(outcome.imported.isOk()) << c.what;
        EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("导入失败请重试或者打开软件复制到软件所在目录\n"))) << c.what;
        EXPECT_TRUE(outcome.message.contains(c.why)) << c.what << ": " << outcome.message.toStdString();
        EXPECT_TRUE(outcome.reopened.isOk()) << c.what;
        EXPECT_EQ(f.treeBytes(f.dir.path()), program) << c.what << ": the program folder is byte-identical";
        EXPECT_FALSE(outcome.message.contains(QStringLiteral("xdgjin"))) << c.what << ": names the files on the drive";
        // The folder for the replaced pair may not even be created when the import is refused.
        EXPECT_FALSE(QFileInfo::exists(f.file(kBeforeImportDir))) << c.what;
        EXPECT_EQ(f.records(f.db()), records) << c.what;
        // A refusal must leave the database at record 3 again, whereas a completed import goes to
        // the first subscriber.
        EXPECT_EQ(f.db().recNo(), 3) << c.what;
    }
}

// A good export is already on the drive when each fault strikes, and the office has changed since,
// so a half-replaced pair would show as different bytes.
TEST_F(Floppy, AnExportThatCannotWriteSaysWhichFileAndLeavesTheDrivePairAsItWas)
{
    using Op = test::FaultyFileSystem::Op;
    struct Case {
        const char *what;
        std::function<void(test::FaultyFileSystem &)> fault;
        QString message;
    };
    // The first fault hits any copy to the drive and is reported as the main file's. The other two
    // match the memo file's working name alone, so the main file's copy succeeds and has to be
    // cleared away again. A copy that cannot be flushed counts as not written.
    const std::vector<Case> cases{
        {"write-protected drive", [](test::FaultyFileSystem &fs) { fs.failOn(Op::CopyFile, QStringLiteral("drive-a")); },
         kFloppyKvfFailed},
        {"memo file cannot be written", [](test::FaultyFileSystem &fs) { fs.failOn(Op::CopyFile, QStringLiteral("xdgjnew.edt")); },
         kFloppyEdtFailed},
        {"memo file cannot be flushed", [](test::FaultyFileSystem &fs) { fs.failOn(Op::SyncFile, QStringLiteral("xdgjnew.edt")); },
         kFloppyEdtFailed},
    };
    ASSERT_TRUE(exportNow().isOk());
    const auto earlier = f.folderBytes(f.drive());
    f.addHouseholds({{QStringLiteral("赵六"), QStringLiteral("西庄9号")}});
    for (const Case &c : cases) {
        // A new file system for each case, so that the faults do not add up.
        test::FaultyFileSystem fs;
        c.fault(fs);
        const Status exported = exportNow(fs);
        EXPECT_EQ(exported.message(), c.message) << c.what;
        EXPECT_EQ(f.folderBytes(f.drive()), earlier) << c.what << ": nothing of the failed export stays on the drive";
        EXPECT_FALSE(QFile::exists(f.file(files::kFloppyScratch))) << c.what;
        EXPECT_FALSE(QFile::exists(f.file(QStringLiteral("bf.edt")))) << c.what;
    }

    // No drive at all: said so, and nothing is written.
    ASSERT_TRUE(QDir(f.drive()).removeRecursively());
    // A plain file takes the folder's place: the path exists, yet nothing can be created below it.
    writeBytes(f.drive(), "no folder");
    const auto program = f.treeBytes(f.dir.path());
    EXPECT_EQ(exportNow().message(), QStringLiteral("找不到软盘驱动器或文件夹 %1，请插好软盘后再试").arg(f.drive()));
    EXPECT_EQ(f.treeBytes(f.dir.path()), program);
    const ImportOutcome imported = importNow();
    // The import puts its own failure line first and then gives the same reason as the export.
    EXPECT_EQ(imported.message,
              kFloppyImportFailed + QStringLiteral("\n找不到软盘驱动器或文件夹 %1，请插好软盘后再试").arg(f.drive()));
}

// Goes through the three outcomes of a drive too small for two pairs: the operator declines, the
// operator agrees, and there is no room even after deleting.
TEST_F(Floppy, AnExportToASmallDiskAsksBeforeOverwritingAndNamesTheRoomNeeded)
{
    ASSERT_TRUE(exportNow().isOk());
    f.addHouseholds({{QStringLiteral("赵六"), QStringLiteral("西庄9号")}});
    const QStringList records = f.records(f.db());
    const auto pairSize = [](const QString &main) { return QFileInfo(main).size() + QFileInfo(RecordDb::memoPathFor(main)).size(); };
    const qint64 oldPair = pairSize(f.onDrive(files::kSubscribers));
    const QString sample = f.file(QStringLiteral("sample.kvf"));
    // The size needed is measured on a real copy of the database, which is then removed so that it
    // does not lie about in the program folder.
    ASSERT_TRUE(f.db().copyTo(sample, f.clock.now()).isOk());
    const qint64 needed = pairSize(sample) + 4096; // the pair and the swap's note
    RecordDb::removeFiles(sample);
    // Room for one copy only: the new pair fits once the old one is gone.
    const qint64 free = needed - oldPair;
    test::FaultyFileSystem fs;
    fs.setFreeSpace(QStringLiteral("drive-a"), free);
    // Rounds up, so a size is never shown smaller than it is: 4097 bytes give (4097 + 1023) / 1024
    // = 5 KB, and 0 bytes stay 0 KB.
    const auto kb = [](qint64 bytes) { return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024); };
    const QString question = QStringLiteral("软盘上的空间不够同时放下原有的资料和这次的资料：需要 %1，现有 %2。\n"
                                            "是否直接覆盖软盘上原有的资料？覆盖时先删去原有的资料，写完之前软盘上没有一份完整的资料。")
                                 .arg(kb(needed), kb(free));

    const auto earlier = f.folderBytes(f.drive());
    // Prompts are scripted before the call and verified after it. Here the operator answers no,
    // which must end in a message of its own and an untouched drive.
    f.prompts.expectPlainQuestion(question, false);
    const Status refused = exportNow(fs);
    f.prompts.verify();
    EXPECT_EQ(refused.message(), QStringLiteral("没有备份：软盘上需要 %1 的空间，现有 %2。请换一张有足够空间的软盘后再试")
                                     .arg(kb(needed), kb(free)));
    EXPECT_EQ(f.folderBytes(f.drive()), earlier);
    EXPECT_FALSE(QFile::exists(f.file(files::kFloppyScratch)));

    // The faulty file system goes on reporting the same free space, so the question comes back
    // word for word, this time answered yes.
    f.prompts.expectPlainQuestion(question, true);
    ASSERT_TRUE(exportNow(fs).isOk());
    f.prompts.verify();
    EXPECT_EQ(f.records(f.onDrive(files::kSubscribers)), records);
    EXPECT_EQ(f.entries(f.drive()), (QStringList{files::kSubscribersMemo, files::kSubscribers, files::kBackupSummary}));

    // Not even room for one copy: nothing is asked, and the old pair stays.
    test::FaultyFileSystem full;
    // The drive now holds the new pair. Deleting it would free the pair's own size, which is less
    // than needed because the swap's note comes on top, so asking would be pointless.
    full.setFreeSpace(QStringLiteral("drive-a"), 0);
    const auto before = f.folderBytes(f.drive());
    const Status tooSmall = exportNow(full);
    EXPECT_EQ(tooSmall.message(), QStringLiteral("软盘空间不足，没有备份：需要 %1 的空间，软盘上只有 0 KB，"
                                                 "删去软盘上原有的资料也只有 %2。请换一张软盘后再试")
                                      .arg(kb(needed), kb(pairSize(f.onDrive(files::kSubscribers)))));
    EXPECT_EQ(f.folderBytes(f.drive()), before);
}

// The shortage is on the program's side: the export before it uses the normal file system, and
// only the import sees 10 KB free. The size needed is not computed here, so the message is checked
// by its beginning and by the free amount.
TEST_F(Floppy, AnImportOntoAFullProgramDiskSaysSoAndChangesNothing)
{
    ASSERT_TRUE(exportNow().isOk());
    test::FaultyFileSystem fs;
    fs.setFreeSpace(f.dir.path(), 10 * 1024);
    const auto program = f.treeBytes(f.dir.path());
    const ImportOutcome outcome = importFromFloppy(*f.office, fs, f.services.locations, f.clock.now(), f.opener());
    EXPECT_FALSE(outcome.imported.isOk());
    EXPECT_TRUE(outcome.message.startsWith(kFloppyImportFailed + QStringLiteral("\n程序所在的磁盘空间不足，没有导入：需要 ")))
        << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("现有 10 KB"))) << outcome.message.toStdString();
    EXPECT_EQ(f.treeBytes(f.dir.path()), program);
}

TEST_F(Floppy, APairMadeBeforeThisOfficesSettingsIsImportedAsMadeNow)
{
    // A floppy written on the old PC before this one was set up.
    ASSERT_TRUE(exportNow().isOk());
    const QDateTime written = f.clock.now().addYears(-1);
    {
        // The inner block closes the drive's database, held exclusively, before the import has to
        // read it.
        auto drive = RecordDb::open(f.onDrive(files::kSubscribers), ShareMode::Exclusive);
        ASSERT_TRUE(drive.isOk());
        ASSERT_TRUE((*drive)->setCreated(written).isOk());
    }
    auto settings = RecordDb::open(f.file(files::kSettings));
    ASSERT_TRUE(settings.isOk());
    const QDateTime settingsCreated = (*settings)->created();
    // Guards the premise: if the settings were not younger than the drive's pair, the comparison
    // at the end would prove nothing.
    ASSERT_GT(settingsCreated, written);
    settings = Status();

    // An hour later than the export, so a creation time equal to now can only have been set by the
    // import.
    f.clock.set(f.clock.now().addSecs(3600));
    const ImportOutcome outcome = importNow();
    ASSERT_TRUE(outcome.imported.isOk()) << outcome.message.toStdString();
    // What the login compares: the subscriber database is not younger than the settings.
    EXPECT_EQ(f.db().created(), f.clock.now());
    EXPECT_GE(f.db().created(), settingsCreated);
}

// What lies on the drive under the pair's names need not be readable or the program's own; the
// export replaces it and clears the leftover swap note, as the exact listing shows.
TEST_F(Floppy, AnExportOverwritesDriveFilesThatAreNoSubscriberPair)
{
    const std::vector<std::pair<const char *, std::function<void()>>> cases{
        {"text files", [&] {
             writeBytes(f.onDrive(files::kSubscribers), "旧文件");
             writeBytes(f.onDrive(files::kSubscribersMemo), "旧文件");
         }},
        {"a settings database", [&] {
             writeBytes(f.onDrive(files::kSubscribers), bytes(f.file(files::kSettings)));
             writeBytes(f.onDrive(files::kSubscribersMemo), bytes(f.file(files::kSettingsMemo)));
         }},
        {"an unfinished swap", [&] { writeBytes(f.onDrive(QStringLiteral("xdgj.kvf.swap")), "gone.kvf"); }},
    };
    for (const auto &[what, prepare] : cases) {
        prepare();
        ASSERT_TRUE(exportNow().isOk()) << what;
        EXPECT_EQ(f.records(f.onDrive(files::kSubscribers)), f.records(f.db())) << what;
        EXPECT_EQ(f.entries(f.drive()), (QStringList{files::kSubscribersMemo, files::kSubscribers, files::kBackupSummary})) << what;
    }
}

// --- Killed in the middle of an import ----------------------------------------------

namespace {

// Households added to the incoming pair only, each with a log, so that its memo file grows along
// with the main file.
constexpr int kCrashHouseholds = 300;

// Run by the crash test in a child process: one import, killed before its n-th file
// change (the argument).
int importJob(const QString &dir)
{
    test::KillingFileSystem fs(test::childArgument().toInt());
    // The parent test prepares this folder, so the drive's name must be the one its fixture uses.
    const Locations where(dir, QDir(dir).filePath(QStringLiteral("drive-a")));
    const QDateTime now(QDate(2009, 1, 5), QTime(9, 0));
    // Opening and, further down, reopening go through the killing file system as well, so their
    // file changes are also points at which the process can die.
    Result<std::unique_ptr<RecordDb>> db = openSubscriberDatabase(fs, where.file(files::kSubscribers), now);
    if (!db)
        return 1;
    Office office(std::move(*db), RunSettings{});
    const ImportOutcome outcome = importFromFloppy(office, fs, where, now, [&](const QString &path) {
        return openSubscriberDatabase(fs, path, now);
    });
    // The return values keep a failed open (1) apart from an import or reopening that failed (2);
    // done is reported only when both halves succeeded.
    if (!outcome.imported || !outcome.reopened)
        return 2;
    test::report("done");
    return 0;
}

// The constant exists for the call in its initializer, which registers the job before main runs.
// The name must match the one the crash test passes.
const bool kJobRegistered = test::registerChildJob("floppyimport", &importJob);

} // namespace

TEST(ImportCrash, KilledAfterAnyStepLeavesTheOldPairOrTheNewOne)
{
    test::BackupFixture f;
    RecordDb &db = f.db();
    const QString pristine = f.file(QStringLiteral("pristine.kvf"));
    // The live pair as it is now, to be put back before every run; the drive gets
    // many more households, each with its own log.
    ASSERT_TRUE(db.copyTo(pristine, f.clock.now()).isOk());
    const QStringList live = f.records(db);
    // One transaction for the 300 additions, so they are committed together and not one by one.
    ASSERT_TRUE(db.beginTransaction().isOk());
    for (int i = 0; i < kCrashHouseholds; ++i)
        ASSERT_TRUE(db.add({{sub::Name, QStringLiteral("户%1").arg(i)}, {sub::PaymentLog, QStringLiteral("日志%1").arg(i)}}).isOk());
    ASSERT_TRUE(db.commit().isOk());
    ASSERT_TRUE(exportToFloppy(db, f.files, f.prompts, f.services.locations, f.clock.now()).isOk());
    const QStringList incoming = f.records(db);

    // For each run the pristine copy becomes the live pair, the child is started, and this check
    // gets the database found afterwards, the step it was killed at and whether it ran to the end.
    f.killAtEveryStep("floppyimport", pristine, [&](RecordDb &after, int killAt, bool completed) {
        // The whole old pair or the whole new one.
        const QStringList now = f.records(after);
        // A main file of one pair beside the memo file of the other would match neither list.
        EXPECT_TRUE(now == live || now == incoming) << killAt << ": " << now.size() << " records";
        // The import's entry came with the imported records, and only with them.
        const Result<std::optional<JournalEntry>> entry = lastJournalOfKind(after, JournalKind::FloppyImport);
        ASSERT_TRUE(entry.isOk()) << killAt;
        EXPECT_EQ(entry->has_value(), now == incoming && now != live) << killAt;
        if (completed)
            EXPECT_EQ(now, incoming);
    });
}

// The journal travels with its records: the drive's pair carries the exported
// journal, the import brings it, and the pair set aside keeps the one it had.
TEST_F(Floppy, TheJournalTravelsWithItsPair)
{
    const Actor admin{QStringLiteral("管理员"), f.clock.now()};
    ASSERT_TRUE(recordAction(f.db(), JournalKind::Backup, admin, QStringLiteral("导出之前")).isOk());
    ASSERT_TRUE(exportNow().isOk());
    ASSERT_TRUE(recordAction(f.db(), JournalKind::Backup, admin, QStringLiteral("导出之后")).isOk());

    // Reads a single fixed day, so it sees only entries written while the test clock stands on 5
    // January 2009.
    const auto details = [](const RecordDb &db) {
        QStringList texts;
        const Result<std::vector<JournalEntry>> entries = journalOfDay(db, QDate(2009, 1, 5));
        EXPECT_TRUE(entries.isOk()) << entries.message().toStdString();
        if (entries)
            for (const JournalEntry &e : *entries)
                texts << e.detail;
        return texts;
    };
    {
        auto onDrive = RecordDb::open(f.onDrive(files::kSubscribers), ShareMode::Shared);
        ASSERT_TRUE(onDrive.isOk()) << onDrive.message().toStdString();
        EXPECT_EQ(details(**onDrive), QStringList{QStringLiteral("导出之前")});
    }
    {
        // What the pair on the drive took in elsewhere after it left this office.
        auto onDrive = RecordDb::open(f.onDrive(files::kSubscribers), ShareMode::Exclusive);
        ASSERT_TRUE(onDrive.isOk());
        ASSERT_TRUE(recordAction(**onDrive, JournalKind::Backup, admin, QStringLiteral("别处的记录")).isOk());
    }
    // Taken after the foreign entry was added and before the import, since this identity is what
    // the merged entry must carry as its origin. The handle closes when the lambda returns.
    const QByteArray drivePair = [&] {
        auto onDrive = RecordDb::open(f.onDrive(files::kSubscribers), ShareMode::Shared);
        return onDrive ? (*onDrive)->pairIdentity() : QByteArray();
    }();
    ASSERT_TRUE(importNow().imported.isOk());
    // This office's history stays; what came with the data follows, marked with
    // where it came from (the entry that left with it only once); then the import.
    EXPECT_EQ(details(f.db()), (QStringList{QStringLiteral("导出之前"), QStringLiteral("导出之后"), QStringLiteral("别处的记录"),
                                            QStringLiteral("原有的资料在导入前备份中")}));
    const std::vector<JournalEntry> entries = journalOfDay(f.db(), QDate(2009, 1, 5)).value();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].origin.isEmpty());
    EXPECT_TRUE(entries[1].origin.isEmpty());
    EXPECT_EQ(entries[2].origin, drivePair);
    EXPECT_EQ(entries[3].kind, JournalKind::FloppyImport);
    EXPECT_TRUE(entries[3].origin.isEmpty());
    EXPECT_TRUE(f.db().readEveryRecord().isOk()); // the chain holds across what was joined
    // The pair set aside has neither the foreign entry nor the import's own: it is the office's
    // journal from before the two were joined.
    auto setAside = RecordDb::open(QDir(f.file(kBeforeImportDir)).filePath(files::kSubscribers), ShareMode::Shared);
    ASSERT_TRUE(setAside.isOk());
    EXPECT_EQ(details(**setAside), (QStringList{QStringLiteral("导出之前"), QStringLiteral("导出之后")}));
}

// The fee tables travel with their records: the drive's pair carries them, and an
// import takes the incoming pair's as they are.
TEST_F(Floppy, TheFeeTablesTravelWithTheirPair)
{
    const Actor admin{QStringLiteral("管理员"), f.clock.now()};
    const Result<qint64> town = addFeeClassJournalled(f.db(), Money::fromYuan(10), QStringLiteral("城镇"), false, admin);
    ASSERT_TRUE(town.isOk());
    ASSERT_TRUE(setPriceFrom(f.db(), Money::fromYuan(10), {*town, QDate(2009, 1, 1), Money::fromYuan(25)}, admin).isOk());
    const FeeTables exported = *readFeeTables(f.db());
    ASSERT_TRUE(exportNow().isOk());
    // A price of 30 yuan from March is added after the export. Unlike a journal entry it must not
    // survive: the import takes the drive's tables, where 25 yuan from January is the last price
    // set for this class.
    ASSERT_TRUE(setPriceFrom(f.db(), Money::fromYuan(10), {*town, QDate(2009, 3, 1), Money::fromYuan(30)}, admin).isOk());
    {
        auto onDrive = RecordDb::open(f.onDrive(files::kSubscribers), ShareMode::Shared);
        ASSERT_TRUE(onDrive.isOk()) << onDrive.message().toStdString();
        const Result<FeeTables> carried = readFeeTables(**onDrive);
        ASSERT_TRUE(carried.isOk()) << carried.message().toStdString();
        EXPECT_EQ(carried->classes, exported.classes);
        EXPECT_EQ(carried->prices, exported.prices);
    }
    ASSERT_TRUE(importNow().imported.isOk());
    EXPECT_EQ(readFeeTables(f.db())->prices, exported.prices);
}
