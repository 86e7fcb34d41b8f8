/*
 * Checks the summary kept beside a backed-up subscriber pair: the list of backups should take its
 * totals from a summary that still fits the pair and open the pair otherwise, and a restore should
 * refuse a pair altered since its backup. The tests make backups with the program's own functions,
 * change one thing on disk, then compare what findBackups, currentSummary, examinePair and
 * restoreBackup say. Several first write a false household count into the summary, which shows
 * whether the list read the summary or the pair. That has to follow the backup, since a new backup
 * writes the summary again.
 */
#include "backup/backupsummary.h"

#include "backup/backupfixture.h"
#include "backup/floppy.h"
#include "backup/ondemandbackup.h"
#include "backup/restore.h"
#include "common/gbk.h"
#include "startup/dailybackup.h"
#include "support/faultyfilesystem.h"

#include <QFile>

using namespace vendrel;

namespace {

// GoogleTest builds a new object, and so a new f, for each test. The helpers' ASSERT macros leave
// only the helper: a failure in backUp() marks the test as failed, but the test's own body runs
// on.
class BackupSummary : public ::testing::Test {
protected:
    const Locations &where() const { return f.services.locations; }
    QString mainIn(const QString &folder) const { return QDir(folder).filePath(files::kSubscribers); }
    QString onDemandMain() const { return mainIn(f.file(files::kOnDemandBackupDir)); }
    // The file system is a parameter so that a test can make a write of the backup fail. Copying
    // and reopening are checked apart, because a good copy could still leave the office without
    // its database.
    void backUp(FileSystem &fs)
    {
        const BackupOutcome outcome = backUpNow(*f.office, fs, where(), f.clock.now(), f.opener());
        ASSERT_TRUE(outcome.copies.isOk()) << outcome.copies.message().toStdString();
        ASSERT_TRUE(outcome.reopened.isOk()) << outcome.reopened.message().toStdString();
    }
    void backUp() { backUp(f.files); }
    // As the start makes it, before the subscriber database is opened.
    void dailyBackup()
    {
        // Kept outside the callback, which returns nothing; withSubscribersClosed reports only on
        // its own work, so the backup's result needs its own check.
        Status made;
        const Status reopened = f.office->withSubscribersClosed(
            [&](const QString &) { made = makeDailyBackup(f.files, where(), f.clock.now().date()); }, f.opener());
        ASSERT_TRUE(made.isOk()) << made.message().toStdString();
        ASSERT_TRUE(reopened.isOk());
    }
    // The pointer leads into found, so the caller must keep that vector alive and unchanged while
    // using it. On null the failure is already recorded, but the caller still has to stop itself
    // before dereferencing.
    const FoundBackup *listed(const std::vector<FoundBackup> &found, const QString &mainPath)
    {
        for (const FoundBackup &b : found)
            if (b.mainPath == mainPath)
                return &b;
        ADD_FAILURE() << "not listed: " << mainPath.toStdString();
        return nullptr;
    }
    // Only the reopening is checked here, for a refused restore too; the restore's own result goes
    // back to the caller, since some tests expect a refusal.
    Result<RestoreDone> restore(const FoundBackup &backup)
    {
        Status reopened;
        Result<RestoreDone> done = restoreBackup(*f.office, f.files, where(), backup, f.actor(), f.opener(), reopened);
        EXPECT_TRUE(reopened.isOk()) << reopened.message().toStdString();
        return done;
    }
    // The summary's household count replaced, the pair left alone: a list that
    // shows this number read the summary and did not open the pair.
    static void claimHouseholds(const QString &mainPath, int households)
    {
        QFile file(summaryPathFor(mainPath));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        // The search starts after the first line break, so it finds the "=" of the second line. In
        // "[...]\r\n户数=3\r\n" the bytes between that "=" and the next line break are the 3, and
        // they alone are replaced.
        const qsizetype at = text.indexOf("=", text.indexOf("\r\n") + 2);
        const qsizetype end = text.indexOf("\r\n", at);
        ASSERT_GT(at, 0);
        text.replace(at + 1, end - at - 1, QByteArray::number(households));
        // Shrinking the file also brings the position, which readAll left at the end, back to 0;
        // the new text then starts the file and no tail of a longer old text remains.
        ASSERT_TRUE(file.resize(0));
        ASSERT_EQ(file.write(text), text.size());
    }
    static void setModified(const QString &path, const QDateTime &time)
    {
        QFile file(path);
        // ReadWrite leaves the content alone, while WriteOnly by itself would empty the file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // One byte in the middle of the file changed, its size and time kept.
    static void changeByteKeepingTime(const QString &path)
    {
        const QDateTime time = QFileInfo(path).lastModified();
        {
            // The inner block closes the file, and so flushes the write, before the old time is
            // put back; a later flush would give the file a new time again.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const qint64 middle = file.size() / 2;
            ASSERT_TRUE(file.seek(middle));
            const char old = file.read(1).at(0);
            // Reading the byte moved the position on by one, so it is set back to overwrite the
            // same byte.
            ASSERT_TRUE(file.seek(middle));
            // XOR with a nonzero value changes whatever byte is there: 0x41 becomes 0x1B, 0x00
            // becomes 0x5A.
            ASSERT_EQ(file.write(QByteArray(1, char(old ^ 0x5A))), 1);
        }
        setModified(path, time);
    }

    test::BackupFixture f;
};

void expectTotals(const PairTotals &got, const PairTotals &want)
{
    EXPECT_EQ(got.households, want.households);
    EXPECT_EQ(got.arrears, want.arrears);
    EXPECT_EQ(got.yearTotal, want.yearTotal);
}

} // namespace

TEST_F(BackupSummary, EveryKindOfBackupGetsASummaryThatTheListTakesAndTheRestoreAccepts)
{
    // The order matters: the import reads what the export put on drive A:, and the folders of the
    // pairs saved before an import and before a restore exist only once each has run.
    dailyBackup();
    backUp();
    ASSERT_TRUE(exportToFloppy(f.db(), f.files, f.prompts, where(), f.clock.now()).isOk());
    const ImportOutcome imported = importFromFloppy(*f.office, f.files, where(), f.clock.now(), f.opener());
    ASSERT_TRUE(imported.imported.isOk()) << imported.message.toStdString();
    const std::vector<FoundBackup> before = findBackups(f.files, where());
    const FoundBackup *onDemand = listed(before, onDemandMain());
    ASSERT_NE(onDemand, nullptr);
    const Result<RestoreDone> restored = restore(*onDemand);
    ASSERT_TRUE(restored.isOk()) << restored.message().toStdString();

    const QStringList mains{mainIn(f.file(dateText(f.clock.now().date()))), onDemandMain(),
                            where().onDriveA(files::kSubscribers), mainIn(f.file(kBeforeImportDir)),
                            mainIn(f.file(kBeforeRestoreDir))};
    for (const QString &main : mains) {
        SCOPED_TRACE(main.toStdString());
        const std::optional<PairTotals> summary = currentSummary(f.files, main);
        const Result<PairTotals> examined = examinePair(main);
        ASSERT_TRUE(examined.isOk()) << examined.message().toStdString();
        ASSERT_TRUE(summary.has_value());
        expectTotals(*summary, *examined);
        EXPECT_EQ(summary->households, 3);
        // The 12.5 the fixture puts on one household, counted in hundredths.
        EXPECT_EQ(summary->arrears, Money::fromFen(1250));
    }
    // Listed from the summaries, and each restores: a genuine summary never stops a restore.
    for (const QString &main : mains) {
        SCOPED_TRACE(main.toStdString());
        // Each backup claims a different number, 1000 to 1004, so a list that mixed up two
        // summaries would show. The claim is made just before listing because an earlier restore
        // in this loop may have written the before-restore folder again.
        claimHouseholds(main, 1000 + int(mains.indexOf(main)));
        const std::vector<FoundBackup> found = findBackups(f.files, where());
        const FoundBackup *b = listed(found, main);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->problem.isOk()) << b->problem.message().toStdString();
        EXPECT_EQ(b->totals.households, 1000 + mains.indexOf(main));
        const Result<RestoreDone> done = restore(*b);
        EXPECT_TRUE(done.isOk()) << done.message().toStdString();
    }
}

TEST_F(BackupSummary, ASummaryThatDoesNotProveItselfCurrentIsNotTrusted)
{
    struct Case {
        const char *name;
        std::function<void(const QString &main, const QString &summary)> change;
        // Whether the list should still show the claimed 999 after the change.
        bool trusted;
    };
    const auto writeSummaryBytes = [](const QString &summary, const QByteArray &bytes) {
        QFile file(summary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const auto dropLine = [&](const QString &summary, const QString &key) {
        QFile file(summary);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines = gbk::decode(file.readAll()).split(QStringLiteral("\r\n"));
        file.close();
        // The "=" is part of the match, so a longer key that merely begins with this one keeps its
        // line.
        lines.removeIf([&](const QString &line) { return line.startsWith(key + QLatin1Char('=')); });
        writeSummaryBytes(summary, gbk::encodeLossy(lines.join(QStringLiteral("\r\n"))));
    };
    // The unchanged case is the control: it proves that 999 does reach the list from a current
    // summary, without which its absence in the others would mean nothing.
    const std::vector<Case> cases{
        {"as written", [](const QString &, const QString &) {}, true},
        {"main file written later", [&](const QString &main, const QString &) {
             setModified(main, QFileInfo(main).lastModified().addSecs(60));
         }, false},
        {"memo file of another size", [](const QString &main, const QString &) {
             QFile memo(RecordDb::memoPathFor(main));
             ASSERT_TRUE(memo.open(QIODevice::Append));
             ASSERT_EQ(memo.write(QByteArray(512, '\0')), 512);
         }, false},
        {"the time garbled", [&](const QString &, const QString &summary) {
             QFile file(summary);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             QByteArray text = file.readAll();
             file.close();
             text.replace("T", "X");
             writeSummaryBytes(summary, text);
         }, false},
        {"no size", [&](const QString &, const QString &summary) { dropLine(summary, QStringLiteral("大小")); }, false},
        {"not a summary", [&](const QString &, const QString &summary) { writeSummaryBytes(summary, "\xFF\xFE\x00garbage"); }, false},
        {"unreadable (a folder)", [](const QString &, const QString &summary) {
             // A folder takes the summary's name, so the path exists but cannot be read as a file.
             ASSERT_TRUE(QFile::remove(summary));
             ASSERT_TRUE(QDir().mkpath(summary));
         }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears a folder left in the summary's place, where no file could be written; a missing
        // path or a plain file is left as it is.
        QDir(summaryPathFor(onDemandMain())).removeRecursively();
        backUp();
        // The claim touches only the summary, so the pair still fits it; the change comes second,
        // so that it alone decides whether 999 is believed.
        claimHouseholds(onDemandMain(), 999);
        c.change(onDemandMain(), summaryPathFor(onDemandMain()));
        const std::vector<FoundBackup> found = findBackups(f.files, where());
        const FoundBackup *b = listed(found, onDemandMain());
        ASSERT_NE(b, nullptr);
        if (c.trusted) {
            EXPECT_EQ(b->totals.households, 999);
            continue;
        }
        // Examined the old way: what opening and summing the pair says.
        const Result<PairTotals> examined = examinePair(onDemandMain());
        // A change may damage the pair itself, as extra memo bytes might, so the list has to agree
        // with examinePair instead of having to succeed.
        EXPECT_EQ(b->problem.isOk(), examined.isOk()) << b->problem.message().toStdString();
        if (examined)
            expectTotals(b->totals, *examined);
        EXPECT_NE(b->totals.households, 999);
    }
}

TEST_F(BackupSummary, APairChangedAfterItsSummaryIsRefusedByTheRestoreNamingTheBackup)
{
    struct Case {
        const char *name;
        std::function<void(const QString &main)> change;
        // Whether currentSummary still accepts the summary after the change. The restore must
        // refuse in either case.
        bool listedFromSummary;
    };
    const std::vector<Case> cases{
        // The list cannot tell without opening the pair; the restore can.
        {"a byte changed, size and time kept", [&](const QString &main) { changeByteKeepingTime(main); }, true},
        {"the memo file changed, size and time kept",
         [&](const QString &main) { changeByteKeepingTime(RecordDb::memoPathFor(main)); }, true},
        {"another pair copied over it", [&](const QString &main) {
             // The extra household makes the live pair differ from the backup it is about to
             // overwrite.
             ASSERT_TRUE(f.db().add({{sub::Name, QStringLiteral("赵六")}}).isOk());
             const Status reopened = f.office->withSubscribersClosed([&](const QString &live) {
                 for (const QString &from : {live, RecordDb::memoPathFor(live)}) {
                     const QString to = QDir(QFileInfo(main).path()).filePath(QFileInfo(from).fileName());
                     // QFile::copy does not overwrite, so the old file has to go first.
                     ASSERT_TRUE(QFile::remove(to));
                     ASSERT_TRUE(QFile::copy(from, to));
                 }
             }, f.opener());
             ASSERT_TRUE(reopened.isOk());
             setModified(main, QFileInfo(main).lastModified().addSecs(60));
         }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backUp();
        c.change(onDemandMain());
        // Taken after the change, because one case adds a household to the live database; the
        // refused restore must leave exactly these records.
        const QStringList live = f.records(f.db());
        const std::vector<FoundBackup> found = findBackups(f.files, where());
        const FoundBackup *b = listed(found, onDemandMain());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(currentSummary(f.files, onDemandMain()).has_value(), c.listedFromSummary);
        const Result<RestoreDone> done = restore(*b);
        ASSERT_FALSE(done.isOk());
        EXPECT_TRUE(done.message().contains(QStringLiteral("“随时备份”中的备份在备份之后被改动过"))) << done.message().toStdString();
        EXPECT_EQ(f.records(f.db()), live);
        // Holds only while no case here restores successfully, since that would create the folder.
        EXPECT_FALSE(QFileInfo::exists(f.file(kBeforeRestoreDir))) << "nothing moved";
    }
}

TEST_F(BackupSummary, ABackupWhoseSummaryCannotBeWrittenIsCompleteAndListedTheOldWay)
{
    test::FaultyFileSystem fs;
    // Only the backup runs through fs; the list and the restore below use the ordinary file
    // system. backUp still requires the copies to succeed, so a lost summary must not count as a
    // failed backup.
    fs.failOn(test::FaultyFileSystem::Op::WriteAll, files::kBackupSummary);
    backUp(fs);
    EXPECT_TRUE(QFileInfo::exists(onDemandMain()));
    EXPECT_FALSE(QFileInfo::exists(summaryPathFor(onDemandMain())));
    const std::vector<FoundBackup> found = findBackups(f.files, where());
    const FoundBackup *b = listed(found, onDemandMain());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->problem.isOk());
    // With no summary to read, the 3 can only come from the pair itself.
    EXPECT_EQ(b->totals.households, 3);
    EXPECT_TRUE(restore(*b).isOk());
}

TEST_F(BackupSummary, ADailyBackupMadeAgainOverAnUnfinishedOneReplacesTheSummaryItLeft)
{
    // The working folder of a daily backup that was cut short, holding a summary with a false
    // count. Were that file carried into the finished backup, the count below would be 999 or the
    // summary would not be accepted at all.
    const QString working = f.file(dateText(f.clock.now().date()) + QStringLiteral("未完成"));
    ASSERT_TRUE(QDir().mkpath(working));
    ASSERT_TRUE(f.files.writeAll(QDir(working).filePath(files::kBackupSummary), "[备份摘要]\r\n户数=999\r\n"));
    dailyBackup();
    const std::optional<PairTotals> summary = currentSummary(f.files, mainIn(f.file(dateText(f.clock.now().date()))));
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->households, 3);
}
