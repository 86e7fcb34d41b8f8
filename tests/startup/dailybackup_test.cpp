/*
 * Exercises the daily backup and the archiving of older backups on real folders in a temporary
 * directory. A backup is copied into a working folder, checked and renamed to the date, so the
 * dated name stands for a finished backup and makes later starts that day skip the work. Failures
 * are provoked through replacement file systems, an exclusively held database and a child process
 * killed in mid-transaction, and each is followed by a normal run that must succeed. The archive
 * tests check which dated folders move into the numbered month folders and which stay.
 */
#include "startup/dailybackup.h"

#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "support/childprocess.h"
#include "support/faultyfilesystem.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>


using namespace vendrel;

namespace {

// Passed in as the current day, so folder names are fixed: this date gives 2009年1月5日, with no
// leading zeros.
const QDate kToday(2009, 1, 5);
const QDateTime kCreated(QDate(2008, 6, 1), QTime(8, 0));

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The assertion ends just this helper on failure, not the calling test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened reads as empty, so two missing files would compare equal.
    // expectCompleteBackup therefore checks the folder's names before the contents.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Fixture with a full data folder of seven files: two databases, each bringing its memo file, and
// three small text files.
class DailyBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RecordDb::create(where.file(files::kSubscribers), subscriberFields(), kCreated).isOk());
        ASSERT_TRUE(RecordDb::create(where.file(files::kSettings), settingsFields(), kCreated).isOk());
        writeFile(where.file(files::kTreeCache), "tree");
        writeFile(where.file(files::kVillages), "[东庄]\r\nyy=东庄\r\n");
        writeFile(where.file(files::kPrintLayout), "[p]\r\nx=1\r\n");
    }

    QString todayFolder() const { return where.file(QStringLiteral("2009年1月5日")); }

    // Today's folder holds a copy of every data file, and nothing else is left behind.
    void expectCompleteBackup()
    {
        QStringList expected = files::dailyBackupFiles();
        // entries returns names in sorted order, so the expected list has to be sorted too.
        expected.sort();
        EXPECT_EQ(entries(todayFolder()), expected);
        for (const QString &name : files::dailyBackupFiles())
            EXPECT_EQ(readFile(QDir(todayFolder()).filePath(name)), readFile(where.file(name))) << name.toStdString();
        // Filtering on 年 also catches a working folder left behind, whose name is the date
        // followed by 未完成.
        EXPECT_EQ(entries(dir.path()).filter(QStringLiteral("年")), QStringList{QStringLiteral("2009年1月5日")});
    }

    test::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in order of
    // declaration.
    Locations where{dir.path(), dir.file("drive-a")};
    LocalFileSystem fs;
};

TEST_F(DailyBackupTest, CopiesTheSevenFilesIntoTodaysFolder)
{
    ASSERT_TRUE(makeDailyBackup(fs, where, kToday).isOk());
    expectCompleteBackup();
    // Equal bytes are not enough here; the copied pair must also open as a database.
    auto copy = RecordDb::open(QDir(todayFolder()).filePath(files::kSubscribers));
    EXPECT_TRUE(copy.isOk()) << copy.message().toStdString();
}

TEST_F(DailyBackupTest, SecondStartOfTheDayMakesNoSecondBackup)
{
    ASSERT_TRUE(makeDailyBackup(fs, where, kToday).isOk());
    const QByteArray firstCopy = readFile(QDir(todayFolder()).filePath(files::kVillages));
    // The source is changed and one copy removed so that a second run would show. Neither is made
    // good, because the existing dated folder alone counts as done.
    writeFile(where.file(files::kVillages), "[西庄]\r\nyy=西庄\r\n");
    QFile::remove(QDir(todayFolder()).filePath(files::kTreeCache));

    EXPECT_TRUE(makeDailyBackup(fs, where, kToday).isOk());

    EXPECT_EQ(readFile(QDir(todayFolder()).filePath(files::kVillages)), firstCopy);
    EXPECT_FALSE(QFile::exists(QDir(todayFolder()).filePath(files::kTreeCache)));
    EXPECT_EQ(entries(dir.path()).filter(QStringLiteral("年")), QStringList{QStringLiteral("2009年1月5日")});
}

TEST_F(DailyBackupTest, MissingFilesAreSkipped)
{
    QFile::remove(where.file(files::kTreeCache));
    ASSERT_TRUE(makeDailyBackup(fs, where, kToday).isOk());
    // Seven files less the tree cache.
    EXPECT_EQ(entries(todayFolder()).size(), 6);
    EXPECT_FALSE(entries(todayFolder()).contains(files::kTreeCache));
}

TEST_F(DailyBackupTest, NoSubscriberDatabaseNoBackup)
{
    RecordDb::removeFiles(where.file(files::kSubscribers));
    // Having nothing to back up counts as success, and no empty dated folder may appear.
    EXPECT_TRUE(makeDailyBackup(fs, where, kToday).isOk());
    EXPECT_FALSE(QFile::exists(todayFolder()));
}

// A day whose backup lacks a file it should hold is not done: the next start that
// day makes it again, and only a complete backup takes the dated name.
TEST_F(DailyBackupTest, AFailedStepIsReportedAndTheBackupMadeAgainAtTheNextStart)
{
    using Op = test::FaultyFileSystem::Op;
    // One fault for the steps of a backup in turn: making the folder, copying, flushing files and
    // folder, and the final rename of the 未完成 folder.
    const struct {
        Op op;
        const char *pathPart;
    } faults[] = {
        {Op::MakeDir, ""},
        {Op::CopyFile, "xdgj.kvf"},
        {Op::CopyFile, "xdgj.edt"},
        {Op::CopyFile, "pz.ini"},
        {Op::SyncFile, "daik.edt"},
        {Op::SyncDir, ""},
        {Op::Rename, "未完成"},
    };
    for (const auto &fault : faults) {
        SCOPED_TRACE(testing::Message() << int(fault.op) << " " << fault.pathPart);
        // A new data folder per fault, since a dated folder from the round before would make the
        // next backup skip its work.
        test::TempDir here;
        Locations at{here.path(), here.file("drive-a")};
        for (const QString &name : files::dailyBackupFiles())
            ASSERT_TRUE(QFile::copy(where.file(name), at.file(name)));
        test::FaultyFileSystem faulty;
        faulty.failOn(fault.op, QString::fromUtf8(fault.pathPart));

        const Status first = makeDailyBackup(faulty, at, kToday);
        EXPECT_FALSE(first.isOk());
        EXPECT_TRUE(first.message().contains(QStringLiteral("下次启动程序时会重新备份"))) << first.message().toStdString();
        EXPECT_FALSE(QFile::exists(at.file(QStringLiteral("2009年1月5日"))));

        // The second run meets whatever the failed one left and must still end with a single dated
        // folder.
        faulty.heal();
        ASSERT_TRUE(makeDailyBackup(faulty, at, kToday).isOk());
        const QString folder = at.file(QStringLiteral("2009年1月5日"));
        for (const QString &name : files::dailyBackupFiles())
            EXPECT_EQ(readFile(QDir(folder).filePath(name)), readFile(at.file(name))) << name.toStdString();
        EXPECT_EQ(entries(here.path()).filter(QStringLiteral("年")), QStringList{QStringLiteral("2009年1月5日")});
    }
}

TEST_F(DailyBackupTest, PairInUseByAnotherCopyIsReportedAndBackedUpLater)
{
    {
        // Held until the end of the inner block; the closing brace releases the database so that
        // the later backup can read it.
        auto inUse = RecordDb::open(where.file(files::kSubscribers), ShareMode::Exclusive);
        ASSERT_TRUE(inUse.isOk());
        const Status status = makeDailyBackup(fs, where, kToday);
        EXPECT_FALSE(status.isOk());
        EXPECT_TRUE(status.message().contains(files::kSubscribers)) << status.message().toStdString();
        EXPECT_FALSE(QFile::exists(todayFolder()));
    }
    ASSERT_TRUE(makeDailyBackup(fs, where, kToday).isOk());
    expectCompleteBackup();
}

// Copies the settings memo where the subscriber memo should go: a backup pair
// that looks complete but does not open.
class ForeignMemoCopy final : public LocalFileSystem {
public:
    bool copyFile(const QString &from, const QString &to) override
    {
        QString source = from;
        // The source alone is swapped. The target keeps the subscriber memo's name, so the set of
        // files looks right and the fault shows only when the pair is opened.
        if (from.endsWith(files::kSubscribersMemo))
            source.replace(files::kSubscribersMemo, files::kSettingsMemo);
        return LocalFileSystem::copyFile(source, to);
    }
};

TEST_F(DailyBackupTest, ABackupPairThatDoesNotOpenIsReportedAndMadeAgain)
{
    ForeignMemoCopy foreign;
    const Status status = makeDailyBackup(foreign, where, kToday);
    EXPECT_FALSE(status.isOk());
    EXPECT_TRUE(status.message().contains(files::kSubscribers)) << status.message().toStdString();
    EXPECT_FALSE(QFile::exists(todayFolder()));

    ASSERT_TRUE(makeDailyBackup(fs, where, kToday).isOk());
    expectCompleteBackup();
}

// Run by the test below in a child process: changes the first n records (the
// argument) in one transaction and kills itself before the commit.
int halfChangeJob(const QString &dir)
{
    const int count = test::childArgument().toInt();
    auto db = RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
    // A failed open or begin skips the changes but the process still kills itself, so the parent
    // cannot tell from the killing alone that the change took place. That is why it also looks for
    // the journal.
    if (db && (*db)->beginTransaction()) {
        for (int i = 1; i <= count && (*db)->go(i); ++i)
            if (!(*db)->modify({{sub::Arrears, 12.5}}))
                break;
    }
    test::killSelf();
    return 1;
}

// Present for its side effect: it ties the name to the function, and the name must match the one
// handed to ChildProcess below.
const bool kJobRegistered = test::registerChildJob("halfchange", &halfChangeJob);

// A program killed in the middle of a change to many records leaves a hot journal
// and a main file holding part of the change. The backup must hold the state before it.
TEST_F(DailyBackupTest, CrashLeftoversAreRolledBackBeforeCopying)
{
    const QString path = where.file(files::kSubscribers);
    // A small change could stay in memory until the kill, leaving the main file untouched and
    // nothing to roll back.
    const int count = 60000; // several times what the page cache holds
    {
        auto db = RecordDb::open(path, ShareMode::Exclusive);
        ASSERT_TRUE(db.isOk());
        ASSERT_TRUE((*db)->beginTransaction().isOk());
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE((*db)->add({{sub::Name, QStringLiteral("户%1").arg(i)}, {sub::Address, QString(15, QChar(0x4e2d))}})
                            .isOk());
        ASSERT_TRUE((*db)->commit().isOk());
    }
    {
        // Started after the block above has closed the database, because the child opens it
        // exclusively.
        test::ChildProcess child("halfchange", dir.path(), QString::number(count));
        ASSERT_TRUE(child.endsKilled());
    }
    ASSERT_TRUE(QFile::exists(path + QStringLiteral("-journal"))) << "the child left no journal behind";

    ASSERT_TRUE(makeDailyBackup(fs, where, kToday).isOk());

    auto copy = RecordDb::open(QDir(todayFolder()).filePath(files::kSubscribers));
    ASSERT_TRUE(copy.isOk()) << copy.message().toStdString();
    ASSERT_EQ((*copy)->recordCount(), count);
    int changed = 0;
    // The records were added without arrears and the child writes 12.5, so a nonzero value marks a
    // change that was not rolled back.
    for ((*copy)->first(); !(*copy)->atEnd(); (*copy)->skip())
        changed += (*copy)->number(sub::Arrears) != 0;
    EXPECT_EQ(changed, 0);
}

class ArchiveTest : public ::testing::Test {
protected:
    void makeFolders(const QStringList &names)
    {
        // mkpath also makes missing parents, which lets a test ask for 1/2009年1月3日 directly.
        for (const QString &name : names)
            ASSERT_TRUE(QDir(dir.path()).mkpath(name));
    }
    bool inProgramDir(const QString &name) const { return QFileInfo(dir.file(name)).isDir(); }

    test::TempDir dir;
    Locations where{dir.path(), dir.file("drive-a")};
    LocalFileSystem fs;
};

TEST_F(ArchiveTest, MovesThisMonthsEarlierDailyFoldersIntoTheMonthFolder)
{
    makeFolders({"2009年1月1日", "2009年1月4日", "2009年1月5日", "2008年12月31日", "2008年1月3日"});
    writeFile(dir.file("2009年1月4日/pz.ini"), "x");

    archiveDailyBackups(fs, where, kToday);

    // All twelve month folders are made, whether or not anything moves into them.
    for (int m = 1; m <= 12; ++m)
        EXPECT_TRUE(inProgramDir(QString::number(m))) << m;
    EXPECT_EQ(entries(dir.file("1")), (QStringList{"2009年1月1日", "2009年1月4日"}));
    EXPECT_EQ(readFile(dir.file("1/2009年1月4日/pz.ini")), "x");
    EXPECT_TRUE(inProgramDir("2009年1月5日"));   // today's stays
    EXPECT_TRUE(inProgramDir("2008年12月31日")); // last month's stays
    EXPECT_TRUE(inProgramDir("2008年1月3日"));   // same month of another year stays
}

TEST_F(ArchiveTest, FirstOfTheMonthMovesNothing)
{
    // On 1 February no earlier day of the month exists, and the January folders are not caught up
    // on: the move looks at the current month alone.
    makeFolders({"2009年2月1日", "2009年1月31日", "2009年1月30日"});
    archiveDailyBackups(fs, where, QDate(2009, 2, 1));
    EXPECT_TRUE(entries(dir.file("2")).isEmpty());
    EXPECT_TRUE(entries(dir.file("1")).isEmpty());
    EXPECT_TRUE(inProgramDir("2009年1月31日"));
    EXPECT_TRUE(inProgramDir("2009年1月30日"));
}

TEST_F(ArchiveTest, FolderAlreadyArchivedStaysWhereItIs)
{
    // The same day exists in both places. The move must neither overwrite nor merge, so both
    // folders keep their own contents.
    makeFolders({"1/2009年1月3日", "2009年1月3日"});
    writeFile(dir.file("1/2009年1月3日/pz.ini"), "archived");
    writeFile(dir.file("2009年1月3日/pz.ini"), "later");
    archiveDailyBackups(fs, where, kToday);
    EXPECT_EQ(readFile(dir.file("1/2009年1月3日/pz.ini")), "archived");
    EXPECT_EQ(readFile(dir.file("2009年1月3日/pz.ini")), "later");
}

} // namespace
