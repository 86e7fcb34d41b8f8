#include "backup/ondemandbackup.h"

#include "backup/backupfixture.h"
#include "backup/backupsummary.h"
#include "backup/killingfilesystem.h"
#include "common/gbk.h"
#include "platform/filesizelimit.h"
#include "subscribers/treecache.h"
#include "support/childprocess.h"
#include "support/faultyfilesystem.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace vendrel;

namespace {

class OnDemandBackup : public ::testing::Test {
protected:
    // Takes the file system as an argument so that a test can pass one with faults, while the
    // office, the clock and the opener stay those of the fixture.
    BackupOutcome backUp(FileSystem &fs) { return backUpNow(*f.office, fs, f.services.locations, f.clock.now(), f.opener()); }
    BackupOutcome backUp() { return backUp(f.files); }
    QString folder() const { return f.file(files::kOnDemandBackupDir); }
    test::BackupFixture f;
};

// The copies and the reopening have separate results, and one can fail without the other, so both
// are checked and reported with their own message.
void expectDone(const BackupOutcome &outcome)
{
    EXPECT_TRUE(outcome.copies.isOk()) << outcome.copies.message().toStdString();
    EXPECT_TRUE(outcome.reopened.isOk()) << outcome.reopened.message().toStdString();
}

// Shortening a file by a single byte is damage enough for the check of a source pair to refuse it.
void cutLastByte(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(file.size() - 1));
}

} // namespace

TEST_F(OnDemandBackup, TheSecondOfTwoBackupsWinsAndTheDatabaseStaysOpenOnItsRecord)
{
    expectDone(backUp());
    f.addHouseholds({{QStringLiteral("赵六"), QStringLiteral("西庄9号")}});
    f.db().go(3);
    f.clock.set(QDateTime(QDate(2009, 1, 5), QTime(17, 4, 9)));
    expectDone(backUp());

    QStringList all = files::dailyBackupFiles() << files::kOnDemandBackupNote << files::kBackupSummary;
    all.sort();
    EXPECT_EQ(f.entries(folder()), all);
    // The explanation: GBK, no byte-order mark, no line end, naming the second time.
    const QByteArray note = f.files.readAll(f.backupFile(files::kOnDemandBackupNote));
    EXPECT_EQ(note, *gbk::encode(
                        QStringLiteral("每次的临时备份都会复盖上次的临时备份,也就是说此目录下的数据永远是最近一次的备份数据.最后备份的时间是"
                                       "2009年1月5日 17:04:09"
                                       ".除我以外呀，那几个文件全是哦 ＾＿＾,如果您想恢复到此备份数据状态,请退出本程序后,复制本目录下的全部"
                                       "文件粘贴到主程序所在目录下,替换掉同名文件即可.如果您每天都有备份习惯,您关闭程序时将会存储一些以不同日期"
                                       "为名的压缩包文件,可以恢复到任意一天的状态")));
    EXPECT_TRUE(note.contains("\xa3\xde\xa3\xdf\xa3\xde")) << "the full-width smiley in GBK";

    EXPECT_EQ(f.records(f.backupFile(files::kSubscribers)), f.records(f.db()));
    for (const QString &name : {files::kSettings, files::kSettingsMemo, files::kVillages, files::kPrintLayout})
        EXPECT_EQ(f.files.readAll(f.backupFile(name)), f.files.readAll(f.file(name))) << name.toStdString();
    // The tree cache copied is the tree of the state backed up.
    const std::optional<TreeStamp> now = readTreeStamp(f.db(), f.files, f.file(files::kVillages));
    ASSERT_TRUE(now);
    const std::optional<VillageTree> tree = loadTreeCache(f.files, f.backupFile(files::kTreeCache), *now);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->find(QStringLiteral("赵六"), 0, TreeMatch::Equal), 5);

    EXPECT_EQ(f.db().recNo(), 3);
    EXPECT_EQ(f.office->currentRecord(), 3);
    EXPECT_FALSE(RecordDb::open(f.file(files::kSubscribers), ShareMode::Shared).isOk()) << "opened exclusively again";
    EXPECT_TRUE(f.db().modify({{sub::Arrears, 1.0}}).isOk());
    const QStringList left = f.entries(f.dir.path());
    EXPECT_FALSE(left.contains(files::kOnDemandBackupDir + QStringLiteral("未完成")));
    EXPECT_FALSE(left.contains(files::kOnDemandBackupDir + QStringLiteral("旧")));
}

TEST_F(OnDemandBackup, FilesNotWrittenYetAreLeftOutSilently)
{
    for (const QString &name : {files::kVillages, files::kPrintLayout, files::kSettings, files::kSettingsMemo})
        ASSERT_TRUE(QFile::remove(f.file(name)));
    expectDone(backUp());
    // Without villages the tree is empty and no sxk is written.
    QStringList existing{files::kSubscribers, files::kSubscribersMemo, files::kOnDemandBackupNote, files::kBackupSummary};
    existing.sort();
    EXPECT_EQ(f.entries(folder()), existing);
}

// A failed backup must name the file at fault, leave the earlier backup byte for byte and still
// reopen the database on its record.
TEST_F(OnDemandBackup, AFileThatCannotBeCopiedOrCheckedIsNamedAndTheEarlierBackupStays)
{
    expectDone(backUp());
    const auto earlier = f.folderBytes(folder());
    struct Case {
        const char *what;
        std::function<void(test::FaultyFileSystem &)> fault;
        QString named;
    };
    // The order of the rows matters: the second one damages the fixture's own settings file, which
    // is not repaired, so a row added behind it would start with that damage.
    const std::vector<Case> cases{
        {"copy fails", [](test::FaultyFileSystem &fs) { fs.failOn(test::FaultyFileSystem::Op::CopyFile, QStringLiteral("daik.edt")); },
         files::kSettingsMemo},
        {"source pair damaged", [&](test::FaultyFileSystem &) { cutLastByte(f.file(files::kSettings)); }, files::kSettings},
    };
    for (const Case &c : cases) {
        test::FaultyFileSystem fs;
        c.fault(fs);
        // A minute later the explanation would carry another time, so a failed backup that had
        // replaced even just the note would differ from the earlier bytes.
        f.clock.set(f.clock.now().addSecs(60));
        const BackupOutcome outcome = backUp(fs);
        EXPECT_EQ(outcome.copies.message().startsWith(QStringLiteral("这次随时备份没有完成")), true) << c.what;
        EXPECT_TRUE(outcome.copies.message().contains(c.named)) << c.what << ": " << outcome.copies.message().toStdString();
        EXPECT_TRUE(outcome.reopened.isOk()) << c.what;
        EXPECT_EQ(f.folderBytes(folder()), earlier) << c.what;
        EXPECT_EQ(f.db().recNo(), 3) << c.what;
    }
}

// The opener given here fails each time it is called. The copies still count as done, and the
// failure arrives unchanged in reopened, with its code and its message.
TEST_F(OnDemandBackup, ADatabaseThatCannotBeOpenedAgainIsReportedAfterTheBackup)
{
    const Status locked = Status::error(StatusCode::Locked, QStringLiteral("用户数据库打不开"));
    const BackupOutcome outcome = backUpNow(*f.office, f.files, f.services.locations, f.clock.now(),
                                           [&](const QString &) -> Result<std::unique_ptr<RecordDb>> { return locked; });
    EXPECT_TRUE(outcome.copies.isOk());
    EXPECT_EQ(outcome.reopened.code(), StatusCode::Locked);
    EXPECT_EQ(outcome.reopened.message(), locked.message());
    EXPECT_TRUE(QFile::exists(f.backupFile(files::kSubscribers)));
}

// --- Killed in the middle of a backup ------------------------------------------------

namespace {

constexpr int kCrashHouseholds = 300;
// The two times are an hour apart so that the explanation in a folder tells which backup it holds;
// wholeBackupIn recognises no others.
const QDateTime kFirstTime(QDate(2009, 1, 5), QTime(8, 0, 0));
const QDateTime kSecondTime(QDate(2009, 1, 5), QTime(9, 0, 0));
// A file the operator keeps in the backup folder.
const QString kOperatorFile = QStringLiteral("operator-notes.txt");
const QByteArray kOperatorText = "kept by the operator";

// The folder holds one whole backup: every file, a pair that opens, and the
// explanation of the time whose records it holds, with the operator's file beside
// them. The time, or nothing when missing.
std::optional<QDateTime> wholeBackupIn(const QString &folder, int firstCount)
{
    if (!QFileInfo::exists(folder))
        return std::nullopt;
    const QDir dir(folder);
    EXPECT_EQ(dir.entryList(QDir::Files).size(), 10) << folder.toStdString(); // with the pair's summary
    QFile kept(dir.filePath(kOperatorFile));
    EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == kOperatorText) << folder.toStdString();
    Result<std::unique_ptr<RecordDb>> copy = RecordDb::open(dir.filePath(files::kSubscribers), ShareMode::Shared);
    EXPECT_TRUE(copy.isOk()) << copy.message().toStdString();
    QFile note(dir.filePath(files::kOnDemandBackupNote));
    EXPECT_TRUE(note.open(QIODevice::ReadOnly));
    const QString text = gbk::decode(note.readAll());
    for (const QDateTime &time : {kFirstTime, kSecondTime}) {
        if (text == backupExplanation(time)) {
            if (copy)
                EXPECT_EQ((*copy)->recordCount(), time == kFirstTime ? firstCount : firstCount + 1);
            return time;
        }
    }
    ADD_FAILURE() << "explanation of no backup: " << text.toStdString();
    return std::nullopt;
}

// Run by the crash test in a child process: one backup, killed before its n-th file
// change (the argument).
int backupJob(const QString &dir)
{
    // The same file system serves the first open, the backup and the reopening, so changes that
    // any of them makes through it count towards n.
    test::KillingFileSystem fs(test::childArgument().toInt());
    const Locations where(dir, QDir(dir).filePath(QStringLiteral("drive-a")));
    Result<std::unique_ptr<RecordDb>> db = openSubscriberDatabase(fs, where.file(files::kSubscribers), kSecondTime);
    if (!db)
        return 1;
    Office office(std::move(*db), RunSettings{});
    const BackupOutcome outcome = backUpNow(office, fs, where, kSecondTime, [&](const QString &path) {
        return openSubscriberDatabase(fs, path, kSecondTime);
    });
    if (!outcome.copies || !outcome.reopened)
        return 2;
    // Reported only when the copies and the reopening both succeeded. The parent takes this line,
    // and not the exit code, as the sign that the backup ran to its end.
    test::report("done");
    return 0;
}

// Initialised before main runs, so the job is known by the time the child process looks for it.
// The name must match the one given to ChildProcess below.
const bool kJobRegistered = test::registerChildJob("backup", &backupJob);

} // namespace

TEST(BackupCrash, KilledAfterAnyStepLeavesTheEarlierOrTheNewBackupWholeAndTheOperatorsFile)
{
    test::BackupFixture f;
    ASSERT_TRUE(f.db().beginTransaction().isOk());
    for (int i = 0; i < kCrashHouseholds; ++i)
        ASSERT_TRUE(f.db().add({{sub::Name, QStringLiteral("户%1").arg(i)}, {sub::Address, QStringLiteral("东庄%1号").arg(i)},
                                {sub::PaymentLog, QStringLiteral("日志%1").arg(i)}})
                        .isOk());
    ASSERT_TRUE(f.db().commit().isOk());
    const int firstCount = f.db().recordCount();
    const QString folder = f.file(files::kOnDemandBackupDir);
    const QString setAside = folder + QStringLiteral("旧");

    bool completed = false;
    for (int killAt = 1; !completed && killAt <= 100; ++killAt) {
        f.clock.set(kFirstTime);
        expectDone(backUpNow(*f.office, f.files, f.services.locations, f.clock.now(), f.opener()));
        ASSERT_TRUE(f.files.writeAll(QDir(folder).filePath(kOperatorFile), kOperatorText));
        ASSERT_TRUE(f.db().add({{sub::Name, QStringLiteral("新户")}}).isOk());
        const Status closed = f.office->withSubscribersClosed(
            [&](const QString &) {
                test::ChildProcess child("backup", f.dir.path(), QString::number(killAt));
                const bool killed = child.endsKilled(60000);
                completed = child.nextLine(0) == "done";
                ASSERT_TRUE(completed || killed) << killAt;

                // The folder of that name is whole when it is there; when the kill came
                // between the renames, the earlier one is whole beside it.
                const std::optional<QDateTime> shown = wholeBackupIn(folder, firstCount);
                if (!shown)
                    EXPECT_EQ(wholeBackupIn(setAside, firstCount), kFirstTime) << killAt;
                if (completed)
                    EXPECT_EQ(shown, kSecondTime);
                // No summary vouches for a pair it was not written for.
                for (const QString &kept : {folder, setAside})
                    EXPECT_TRUE(checkAgainstSummary(f.files, QDir(kept).filePath(files::kSubscribers), kept).isOk()) << killAt;
            },
            f.opener());
        ASSERT_TRUE(closed.isOk()) << closed.message().toStdString();

        // The next backup completes over whatever the kill left.
        f.clock.set(kSecondTime);
        expectDone(backUpNow(*f.office, f.files, f.services.locations, f.clock.now(), f.opener()));
        EXPECT_EQ(wholeBackupIn(folder, firstCount), kSecondTime);
        EXPECT_FALSE(QFileInfo::exists(setAside));
        f.db().go(f.db().recordCount());
        ASSERT_TRUE(f.db().removeCurrent().isOk());
    }
    EXPECT_TRUE(completed) << "the backup never ran to its end";
}

// --- A write past the file-size limit ----------------------------------------------

#ifdef Q_OS_UNIX
namespace {

// Below the size of the subscriber pair, above that of the backup's explanation.
constexpr rlim_t kFileSizeLimit = 8192;

// Run in a child process: the program's start, then the file-size limit set as
// `ulimit -f` sets it, then one backup and households added until the database
// outgrows the limit; reports the backup's message, then the refused write's.
int backupPastSizeLimitJob(const QString &dir)
{
    failWritesPastFileSizeLimit();
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    LocalFileSystem fs;
    const Locations where(dir, QDir(dir).filePath(QStringLiteral("drive-a")));
    const auto open = [&](const QString &path) { return openSubscriberDatabase(fs, path, kSecondTime); };
    Result<std::unique_ptr<RecordDb>> db = open(where.file(files::kSubscribers));
    if (!db)
        return 1;
    Office office(std::move(*db), RunSettings{});
    const BackupOutcome outcome = backUpNow(office, fs, where, kSecondTime, open);
    if (!outcome.reopened)
        return 2;
    test::report(QString(outcome.copies.message()).replace(u'\n', u'|').toUtf8());
    for (int i = 0; i < 1000; ++i) {
        const Status added = office.subscribers().add({{sub::Name, QStringLiteral("户%1").arg(i)},
                                                       {sub::Address, QStringLiteral("东庄%1号").arg(i).repeated(4)}});
        if (!added) {
            test::report(added.message().toUtf8());
            return 0;
        }
    }
    return 4;
}

const bool kSizeLimitJobRegistered = test::registerChildJob("backup-past-size-limit", &backupPastSizeLimitJob);

} // namespace

// With `ulimit -f` reached the backup is not killed: the copy fails as on a full
// disk, the operator is told which file, and the folder keeps the earlier backup.
TEST_F(OnDemandBackup, AWritePastTheFileSizeLimitIsReportedAndTheEarlierBackupStays)
{
    expectDone(backUp());
    const auto earlier = f.folderBytes(folder());
    ASSERT_GT(QFileInfo(f.file(files::kSubscribers)).size(), qint64(kFileSizeLimit));
    const QStringList records = f.records(f.db());
    QString backupMessage, writeMessage;
    const Status closed = f.office->withSubscribersClosed(
        [&](const QString &) {
            test::ChildProcess child("backup-past-size-limit", f.dir.path());
            backupMessage = QString::fromUtf8(child.nextLine());
            writeMessage = QString::fromUtf8(child.nextLine());
            EXPECT_FALSE(child.endsKilled(60000)) << "ended by a signal";
        },
        f.opener());
    ASSERT_TRUE(closed.isOk()) << closed.message().toStdString();
    EXPECT_TRUE(backupMessage.startsWith(QStringLiteral("这次随时备份没有完成，“随时备份”文件夹中仍是上一次的备份。|")))
        << backupMessage.toStdString();
    EXPECT_TRUE(backupMessage.contains(QStringLiteral("无法把 %1 复制到").arg(files::kSubscribers))) << backupMessage.toStdString();
    EXPECT_EQ(f.folderBytes(folder()), earlier);
    // The write that outgrew the limit is refused whole, and in words.
    EXPECT_TRUE(writeMessage.contains(QStringLiteral("磁盘已满或文件超过了系统允许的大小"))) << writeMessage.toStdString();
    EXPECT_EQ(f.records(f.db()).mid(0, records.size()), records);
}
#endif
