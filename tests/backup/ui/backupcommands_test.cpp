/*
 * Runs the floppy export, the floppy import and the on-demand backup as the operator's commands,
 * and checks what they ask, say and leave on disk. The prompts are scripted: a test first queues
 * the expected questions with their answers and the expected messages, then calls the command,
 * which has to meet them. A fake main view records whether the display was refreshed or the
 * program's run was ended. Files and records are compared with snapshots taken before the command.
 */
#include "backup/ui/backupcommands.h"

#include "backup/backupfixture.h"
#include "backup/floppy.h"
#include "backup/ondemandbackup.h"
#include "common/gbk.h"
#include "support/fakemainview.h"

using namespace vendrel;

namespace {

const QString kExportQuestion = QStringLiteral("软盘中若有资料将被覆盖,继续吗?");
const QString kImportQuestion = QStringLiteral("当前资料将被覆盖,继续吗?");

// The view is built on the fixture's office, so f has to be declared before it: members are
// initialised in the order of their declaration.
class BackupCommands : public ::testing::Test {
protected:
    test::BackupFixture f;
    test::FakeMainView view{*f.office};
};

} // namespace

TEST_F(BackupCommands, NoToEitherFloppyQuestionChangesNothing)
{
    // Puts an exported pair on the floppy, so that the import would have something to bring in.
    ASSERT_TRUE(exportToFloppy(f.db(), f.files, f.prompts, f.services.locations, f.clock.now()).isOk());
    // Now the live data and the floppy differ, and either command would change something if it
    // went on after a no.
    f.addHouseholds({{QStringLiteral("赵六"), QStringLiteral("西庄9号")}});
    const std::vector<std::pair<QString, std::function<void()>>> cases{
        {kExportQuestion, [&] { floppyExportCommand(f.services, *f.office); }},
        {kImportQuestion, [&] { floppyImportCommand(f.services, *f.office, view); }},
    };
    for (const auto &[question, command] : cases) {
        // Contents and names are both compared: a command that had begun its work could leave a
        // changed file or a new folder.
        const auto program = f.folderBytes(f.dir.path());
        const auto drive = f.folderBytes(f.drive());
        const QStringList dirs = f.entries(f.dir.path());
        // The answer is no, and no message is expected after it.
        f.prompts.expectPlainQuestion(question, false);
        command();
        EXPECT_EQ(f.folderBytes(f.dir.path()), program) << question.toStdString();
        EXPECT_EQ(f.folderBytes(f.drive()), drive) << question.toStdString();
        EXPECT_EQ(f.entries(f.dir.path()), dirs) << question.toStdString();
        EXPECT_TRUE(view.refreshes.empty());
    }
}

TEST_F(BackupCommands, ExportAndImportTellTheOperatorAndTheImportRefreshesTheDisplay)
{
    f.prompts.expectPlainQuestion(kExportQuestion, true).expectMessage(QStringLiteral("备份成功"));
    floppyExportCommand(f.services, *f.office);
    const QStringList exported = f.records(f.db());

    // Added after the export, so a successful import must make this household disappear again.
    f.addHouseholds({{QStringLiteral("赵六"), QStringLiteral("西庄9号")}});
    f.prompts.expectPlainQuestion(kImportQuestion, true)
        .expectMessage(QStringLiteral("导入成功\n原有的资料已保存在“导入前备份”文件夹中"));
    floppyImportCommand(f.services, *f.office, view);
    EXPECT_EQ(f.records(f.db()), exported);
    ASSERT_EQ(view.refreshes.size(), 1u);
    // The record numbers of the old data mean nothing in the imported data, so the display starts
    // again at the first subscriber.
    EXPECT_EQ(view.refreshes[0].currentRecord, Office::kFirstSubscriber);
    // The office goes on working with the imported pair; the program need not be closed.
    EXPECT_EQ(view.runsEnded, 0);

    // Without a drive both say the drive is missing, and the display stays as it is.
    ASSERT_TRUE(QDir(f.drive()).removeRecursively());
    const QString noDrive = QStringLiteral("找不到软盘驱动器或文件夹 %1，请插好软盘后再试").arg(f.drive());
    // The question still comes first; the missing drive is noticed only after the yes. The export
    // then shows the bare reason, while the import puts its own line above it.
    f.prompts.expectPlainQuestion(kExportQuestion, true).expectMessage(noDrive);
    floppyExportCommand(f.services, *f.office);
    f.prompts.expectPlainQuestion(kImportQuestion, true)
        .expectMessage(QStringLiteral("导入失败请重试或者打开软件复制到软件所在目录\n") + noDrive);
    floppyImportCommand(f.services, *f.office, view);
    // Still the one refresh of the successful import above.
    EXPECT_EQ(view.refreshes.size(), 1u);
    EXPECT_EQ(f.records(f.db()), exported);
}

TEST_F(BackupCommands, ABackupThatWorksIsSilent)
{
    backUpNowCommand(f.services, *f.office, view); // any prompt would fail the test
    EXPECT_TRUE(QFile::exists(f.backupFile(files::kOnDemandBackupNote)));
    EXPECT_EQ(view.runsEnded, 0);
    // The database is open and can be written to again after the backup.
    EXPECT_TRUE(f.db().modify({{sub::Arrears, 3.0}}).isOk());
}

// What the operator keeps in 随时备份 (a file, a folder of files) stays through every
// backup; the program's own files there are the new ones.
TEST_F(BackupCommands, ABackupKeepsWhatTheOperatorPutInItsFolder)
{
    // The first backup creates the folder, into which the operator then puts files.
    backUpNowCommand(f.services, *f.office, view);
    const QString folder = f.file(files::kOnDemandBackupDir);
    // Paths relative to the backup folder: one file directly in it and one in a subfolder, since
    // both have to survive.
    const std::map<QString, QByteArray> kept{{QStringLiteral("operator-notes.txt"), "keep me"},
                                             {QStringLiteral("旧资料/一月.txt"), "January"}};
    for (const auto &[name, bytes] : kept) {
        ASSERT_TRUE(QDir(folder).mkpath(QFileInfo(name).path()));
        ASSERT_TRUE(f.files.writeAll(QDir(folder).filePath(name), bytes));
    }
    // A stale copy of a program file is not kept: the new backup replaces it.
    ASSERT_TRUE(f.files.writeAll(f.backupFile(files::kPrintLayout), "stale"));

    // The second run starts from a folder that already went through one backup with the operator's
    // files in it, so keeping them must work repeatedly.
    for (int run = 0; run < 2; ++run) {
        // A minute later each time, so a note left over from the run before would not match the
        // text expected for this one.
        f.clock.set(f.clock.now().addSecs(60));
        backUpNowCommand(f.services, *f.office, view);
        for (const auto &[name, bytes] : kept)
            EXPECT_EQ(f.files.readAll(QDir(folder).filePath(name)), bytes) << name.toStdString() << " run " << run;
        EXPECT_EQ(f.files.readAll(f.backupFile(files::kPrintLayout)), f.files.readAll(f.file(files::kPrintLayout)));
        EXPECT_EQ(f.files.readAll(f.backupFile(files::kOnDemandBackupNote)),
                  *gbk::encode(backupExplanation(f.clock.now())));
    }
    // The complete listing: the operator's two entries have survived, and no temporary or stale
    // name stands beside the program's files.
    QStringList all = files::dailyBackupFiles() << files::kOnDemandBackupNote << files::kBackupSummary << QStringLiteral("operator-notes.txt")
                                                << QStringLiteral("旧资料");
    all.sort();
    EXPECT_EQ(f.entries(folder), all);
    EXPECT_EQ(view.runsEnded, 0);
}
