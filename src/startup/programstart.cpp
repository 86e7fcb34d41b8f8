/*
 * Takes the program from launch to the login window: the daily backup, then either the first-run
 * set-up or the loading of the settings. Only loaded settings give Ready; the first run ends the
 * program even when it succeeds, so the new database is loaded at the next start.
 */
#include "startup/programstart.h"

#include "startup/dailybackup.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"

namespace vendrel {

namespace {

const QString kTermsQuestion = QStringLiteral(
    "本软件用于有线电视收费管理。使用本软件即表示您同意自行负责数据的录入、备份与保管。是否同意并继续?");
const QString kFriendlyTitle = QStringLiteral("温馨提示：");

StartOutcome firstRun(const Services &services)
{
    Prompts &prompts = services.prompts;
    if (!prompts.question(kTermsQuestion, kFriendlyTitle))
        return StartOutcome::EndProgram;
    if (!createSettingsDatabase(services.file(files::kSettings), services.clock.now())) {
        prompts.message(QStringLiteral("创建数据库失败,请重试"));
        return StartOutcome::EndProgram;
    }
    prompts.message(QStringLiteral("感谢你使用本产品，第一次使用密码为空直接回车即可"), PromptIcon::Information,
                    kFriendlyTitle);
    return StartOutcome::EndProgram;
}

} // namespace

Status createSettingsDatabase(const QString &mainPath, const QDateTime &now)
{
    // The settings need one record to live in, so create is followed by add. If either step fails
    // the files are removed, and the next start finds no settings database and offers the first
    // run again.
    Status status = RecordDb::create(mainPath, settingsFields(), now);
    if (status) {
        Result<std::unique_ptr<RecordDb>> db = RecordDb::open(mainPath, ShareMode::Exclusive, OpenCheck::Header); // written just now
        status = db ? (*db)->add() : db.status();
    }
    if (!status)
        RecordDb::removeFiles(mainPath);
    return status;
}

Result<StartSettings> loadSettings(const QString &settingsPath)
{
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(settingsPath, ShareMode::Shared);
    if (!db)
        return db.status();
    RecordDb &settingsDb = **db;
    settingsDb.first();
    StartSettings loaded;
    loaded.monthlyFee = Money::fromStored(settingsDb.number(settings::MonthlyFee));
    loaded.arrearsThreshold = Money::fromStored(settingsDb.number(settings::ArrearsThreshold));
    loaded.unitName = settingsDb.text(settings::UnitName);
    // Kept for the login, which compares it with the creation time of the subscriber database.
    loaded.created = settingsDb.created();
    // The database stays open in the result, because the login window's jobs read and write it
    // until a login closes it.
    loaded.db = std::move(*db);
    return loaded;
}

StartOutcome startProgram(const Services &services, StartSettings &settings)
{
    // Done before the settings database is opened below, since the backup opens the database pairs
    // itself. A failed backup only warns; the start goes on.
    if (Status backup = makeDailyBackup(services.files, services.locations, services.clock.today()); !backup)
        services.prompts.message(backup.message(), PromptIcon::Warning, QStringLiteral("警告："));
    if (!services.files.exists(services.file(files::kSettings)))
        return firstRun(services);
    Result<StartSettings> loaded = loadSettings(services.file(files::kSettings));
    if (!loaded) {
        // Never recreated over: the file may only be in use or repairable.
        services.prompts.message(QStringLiteral("无法打开设置数据库 daik.kvf,程序无法启动。\n%1")
                                     .arg(loaded.message()),
                                 PromptIcon::Error, QStringLiteral("警告："));
        return StartOutcome::EndProgram;
    }
    // The caller's settings are filled only on this path; after EndProgram they are as they were
    // passed in.
    settings = std::move(*loaded);
    return StartOutcome::Ready;
}

} // namespace vendrel
