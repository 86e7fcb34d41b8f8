/*
 * Drives the restore command through its real window and checks the records, the prompts and the
 * display refresh. The command blocks while its window is open, so the clicks are handed over
 * beforehand as a NextModal handler and the expected prompts are set on the fixture. The tests
 * cover a restore that goes through, a cancel, a No to the question, and an operator who is turned
 * away.
 */
#include "backup/ui/restorecommands.h"

#include "backup/backupfixture.h"
#include "backup/restore.h"
#include "backup/ui/restorewindow.h"
#include "support/fakemainview.h"
#include "support/ui/nextmodal.h"

#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

using namespace vendrel;

namespace {

// Each test starts with a whole backup, a damaged one, and live records that hold one household
// more than the whole backup.
class RestoreCommand : public ::testing::Test {
protected:
    RestoreCommand()
    {
        // The on-demand backup of the fixture's office, and a dated folder that is damaged.
        const QString backup = f.file(files::kOnDemandBackupDir);
        const QString daily = f.file(QStringLiteral("2009年1月4日"));
        EXPECT_TRUE(QDir().mkpath(backup) && QDir().mkpath(daily));
        // The files are copied while the office has them closed, then the opener opens them again.
        EXPECT_TRUE(f.office->withSubscribersClosed(
                                [&](const QString &liveMain) {
                                    // The memo file must go along with the main file; the two
                                    // together make up the records.
                                    for (const QString &from : {liveMain, RecordDb::memoPathFor(liveMain)})
                                        EXPECT_TRUE(QFile::copy(from, QDir(backup).filePath(QFileInfo(from).fileName())));
                                },
                                f.opener())
                        .isOk());
        // Filler bytes that are no database, so this folder is found as a backup but listed as
        // damaged.
        EXPECT_TRUE(f.files.writeAll(QDir(daily).filePath(files::kSubscribers), QByteArray(4096, 'x')));
        // Read before the household is added, so it equals the backup's content and a restore that
        // did nothing would be noticed.
        saved = f.records(f.db());
        f.addHouseholds({{QStringLiteral("赵六"), QStringLiteral("西庄9号")}});
    }
    // Null for a missing window or one without the table; callers assert on it before use.
    static QTableWidget *tableOf(QWidget *modal)
    {
        return modal ? modal->findChild<QTableWidget *>(QStringLiteral("backupTable")) : nullptr;
    }

    test::BackupFixture f;
    test::FakeMainView view{*f.office};
    QStringList saved;
};

} // namespace

TEST_F(RestoreCommand, TheChosenBackupIsRestoredAfterTheQuestionAndTheDisplayRefreshed)
{
    // Where the picture of the window is saved: the folder named by the variable, or the fixture's
    // own when it is unset.
    const QString out = qEnvironmentVariable("VENDREL_RENDER_DIR", f.dir.path());
    const std::vector<FoundBackup> found = findBackups(f.files, f.services.locations);
    ASSERT_EQ(found.size(), 2u);
    // Picks the backup by its state, so the test does not depend on the order of the search.
    const FoundBackup &whole = found[0].problem.isOk() ? found[0] : found[1];
    // Read before the command runs, because the question quotes the totals of the data about to be
    // replaced.
    const Result<PairTotals> current = pairTotals(f.db());
    f.prompts.expectQuestion(restoreQuestion(whole, current), true);
    test::NextModal choose([&](QWidget *modal) {
        QTableWidget *table = tableOf(modal);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rowCount(), 2);
        auto *restore = modal->findChild<QPushButton *>(QStringLiteral("restoreButton"));
        // Column 6 holds the state text. A damaged row must refuse selection, and trying to select
        // it must leave the button disabled.
        for (int row = 0; row < 2; ++row) {
            const bool damaged = table->item(row, 6)->text().startsWith(QStringLiteral("已损坏"));
            EXPECT_EQ(table->item(row, 0)->flags().testFlag(Qt::ItemIsSelectable), !damaged);
            table->selectRow(row);
            EXPECT_EQ(restore->isEnabled(), !damaged) << "row " << row;
        }
        EXPECT_TRUE(modal->grab().save(QDir(out).filePath(QStringLiteral("restore-window.png"))));
        // The loop ended on row 1, which may be the damaged one, so the whole backup is selected
        // explicitly before the click.
        table->selectRow(table->item(0, 6)->text() == QStringLiteral("完好") ? 0 : 1);
        restore->click();
    });
    // The totals are those of the backup: 3 households, although 4 were live before the restore.
    f.prompts.expectMessage(QStringLiteral("已恢复“随时备份”中%1的备份：3户，欠费合计12.5元，本年累交合计0元。\n"
                                           "原有的资料已保存在“恢复前备份”文件夹中")
                                .arg(backupTimeText(whole.time)));
    restoreDataCommand(f.services, *f.office, view);
    EXPECT_EQ(f.records(f.db()), saved);
    ASSERT_EQ(view.refreshes.size(), 1u);
    EXPECT_EQ(view.refreshes[0].currentRecord, Office::kFirstSubscriber);
}

TEST_F(RestoreCommand, CancellingOrAnsweringNoChangesNothing)
{
    const QStringList live = f.records(f.db());
    {
        test::NextModal cancel([](QWidget *modal) {
            ASSERT_NE(tableOf(modal), nullptr);
            modal->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        });
        // No question is expected here: cancelling must end the command before it asks.
        restoreDataCommand(f.services, *f.office, view);
    }
    const std::vector<FoundBackup> found = findBackups(f.files, f.services.locations);
    const FoundBackup &whole = found[0].problem.isOk() ? found[0] : found[1];
    f.prompts.expectQuestion(restoreQuestion(whole, pairTotals(f.db())), false);
    test::NextModal choose([](QWidget *modal) {
        QTableWidget *table = tableOf(modal);
        ASSERT_NE(table, nullptr);
        table->selectRow(table->item(0, 6)->text() == QStringLiteral("完好") ? 0 : 1);
        modal->findChild<QPushButton *>(QStringLiteral("restoreButton"))->click();
    });
    restoreDataCommand(f.services, *f.office, view);
    EXPECT_EQ(f.records(f.db()), live);
    EXPECT_TRUE(view.refreshes.empty());
    // The safety copy belongs to a restore that goes ahead, so a No must not even create its
    // folder.
    EXPECT_FALSE(QFile::exists(f.file(kBeforeRestoreDir)));
}

TEST_F(RestoreCommand, AnOperatorIsRefused)
{
    const QString path = f.db().path();
    // Gives up the fixture's office so that its database can be opened exclusively below. The path
    // is read first, because f.db() depends on that office.
    f.office.reset();
    auto db = RecordDb::open(path, ShareMode::Exclusive);
    ASSERT_TRUE(db.isOk());
    Office office(std::move(*db), RunSettings{Money::fromYuan(30), Money::fromYuan(100), {}, QStringLiteral("操作员1")});
    // The fixture's view was built on the office just released, so this office gets its own.
    test::FakeMainView operatorView{office};
    f.prompts.expectMessage(QStringLiteral("只有管理员才能恢复数据，请以管理员身份登录后再试"), PromptIcon::Warning);
    restoreDataCommand(f.services, office, operatorView);
    EXPECT_TRUE(operatorView.refreshes.empty());
}
