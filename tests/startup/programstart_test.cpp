/*
 * Runs the program start against a temporary program directory and checks the outcome, the files
 * left behind and the settings loaded. The prompts a start should show are scripted before
 * startProgram() is called. Without a settings database the start asks for consent, creates one
 * and ends; with one it makes the daily backup, loads the settings and reports that it is ready.
 */
#include "startup/programstart.h"

#include "settingsfixture.h"

#include <QDir>
#include <QFile>

using namespace vendrel;

namespace {

const QString kTerms = QStringLiteral(
    "本软件用于有线电视收费管理。使用本软件即表示您同意自行负责数据的录入、备份与保管。是否同意并继续?");
const QString kFriendly = QStringLiteral("温馨提示：");

class ProgramStartTest : public test::SettingsFixture {};

TEST_F(ProgramStartTest, FirstRunAcceptedCreatesSettingsWithOneEmptyRecord)
{
    prompts.expectQuestion(kTerms, true, kFriendly)
        .expectMessage(QStringLiteral("感谢你使用本产品，第一次使用密码为空直接回车即可"), PromptIcon::Information,
                       kFriendly);

    // Even an accepted first run ends the program; the new settings are used from the next start
    // on.
    EXPECT_EQ(startProgram(services, loaded), StartOutcome::EndProgram);

    auto db = RecordDb::open(dir.file(files::kSettings));
    ASSERT_TRUE(db.isOk()) << db.message().toStdString();
    EXPECT_EQ((*db)->recordCount(), 1);
    EXPECT_EQ((*db)->created(), clock.now());
    ASSERT_EQ((*db)->fieldCount(), settings::Count);
    // Database fields count from 1 but the layout list from 0, so field 1 is compared with entry
    // 0.
    for (int k = 1; k <= settings::Count; ++k) {
        EXPECT_EQ((*db)->field(k).name, settingsFields()[k - 1].name);
        EXPECT_EQ((*db)->field(k).type, settingsFields()[k - 1].type);
    }
    (*db)->first();
    EXPECT_TRUE((*db)->bytes(settings::AdminPassword).isEmpty());
    EXPECT_EQ((*db)->number(settings::MonthlyFee), 0);
    EXPECT_EQ((*db)->text(settings::UnitName), QString());
    // No subscriber database yet, so no backup folder either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(ProgramStartTest, FirstRunRefusedCreatesNothing)
{
    prompts.expectQuestion(kTerms, false, kFriendly);
    EXPECT_EQ(startProgram(services, loaded), StartOutcome::EndProgram);
    EXPECT_FALSE(QFile::exists(dir.file(files::kSettings)));
    EXPECT_FALSE(QFile::exists(dir.file(files::kSettingsMemo)));
}

TEST_F(ProgramStartTest, FirstRunWhenTheDatabaseCannotBeCreated)
{
    // A folder where the memo file has to go: the pair cannot be written.
    ASSERT_TRUE(QDir(dir.path()).mkdir(files::kSettingsMemo));
    // Consent is given, yet the start ends with a message, and the main file must not be left
    // behind without its memo file.
    prompts.expectQuestion(kTerms, true, kFriendly).expectMessage(QStringLiteral("创建数据库失败,请重试"));
    EXPECT_EQ(startProgram(services, loaded), StartOutcome::EndProgram);
    EXPECT_FALSE(QFile::exists(dir.file(files::kSettings)));
}

TEST_F(ProgramStartTest, LaterStartBacksUpAndLoadsTheSettings)
{
    // The backup needs a subscriber database; without one no dated folder is made, as the
    // first-run test shows.
    writeSubscribers(clock.now().addDays(-1));
    writeSettings({36.5, 100, QStringLiteral("城关广电站"), {}, {}, {}});

    EXPECT_EQ(startProgram(services, loaded), StartOutcome::Ready);

    // 36.5 yuan are 3650 fen, so the fraction must survive the conversion.
    EXPECT_EQ(loaded.monthlyFee, Money::fromFen(3650));
    EXPECT_EQ(loaded.arrearsThreshold, Money::fromYuan(100));
    EXPECT_EQ(loaded.unitName, QStringLiteral("城关广电站"));
    EXPECT_EQ(loaded.created, clock.now().addDays(-1));
    ASSERT_TRUE(loaded.db);
    EXPECT_EQ(loaded.db->recNo(), 1);
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("2009年1月5日/daik.kvf"))));
}

TEST_F(ProgramStartTest, AnIncompleteDailyBackupIsReportedAndTheStartGoesOn)
{
    writeSubscribers(clock.now().addDays(-1));
    writeSettings({36.5, 100, QStringLiteral("城关广电站"), {}, {}, {}});
    ASSERT_TRUE(QFile::remove(dir.file(files::kSubscribersMemo))); // the pair cannot be opened
    // Taken from the same failing open, so the test does not depend on the wording of the storage
    // error.
    const QString reason = RecordDb::open(dir.file(files::kSubscribers)).message();
    prompts.expectMessage(QStringLiteral("今天的自动备份没有完成,下次启动程序时会重新备份。\nxdgj.kvf 无法备份: ") + reason,
                          PromptIcon::Warning, QStringLiteral("警告："));

    EXPECT_EQ(startProgram(services, loaded), StartOutcome::Ready);
    // A backup that failed must not leave its dated folder behind.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("2009年1月5日"))));
}

TEST_F(ProgramStartTest, DamagedSettingsAreReportedAndLeftAlone)
{
    QFile f(dir.file(files::kSettings));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    // Closed so that the bytes are on disk before the database code tries to open the file.
    f.close();
    const QString reason = RecordDb::open(dir.file(files::kSettings)).message();
    prompts.expectMessage(QStringLiteral("无法打开设置数据库 daik.kvf,程序无法启动。\n") + reason, PromptIcon::Error,
                          QStringLiteral("警告："));

    EXPECT_EQ(startProgram(services, loaded), StartOutcome::EndProgram);

    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The damaged file must keep its exact bytes and not be replaced by a new database.
    EXPECT_EQ(f.readAll(), QByteArray("not a database"));
}

} // namespace
