#include "backup/ui/restorecommands.h"

#include "backup/restore.h"
#include "backup/ui/restorewindow.h"
#include "platform/ui/busycursor.h"
#include "session/office.h"
#include "session/reopen.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"
#include "startup/adminpassword.h"
#include "storage/datafiles.h"

namespace vendrel {

namespace {

const QString kNoBackups = QStringLiteral("没有找到任何备份：程序所在的文件夹中没有每日备份、月份归档、随时备份、导入前备份或恢复前备份，软盘上也没有资料。");

// The list, and the backup the operator chose from it.
std::optional<FoundBackup> chooseBackup(const Services &services, QWidget *parent)
{
    // A backup without a current summary is opened and checked to be listed: seconds with many large ones.
    std::vector<FoundBackup> found = [&] {
        // Lives until the lambda returns, so the list window and the message below appear with the
        // normal cursor.
        const BusyCursor busy;
        return findBackups(services.files, services.locations);
    }();
    if (found.empty()) {
        services.prompts.message(kNoBackups);
        return std::nullopt;
    }
    RestoreWindow window(std::move(found), parent);
    window.exec();
    // The pointer leads into the window's own list, so the backup is copied out before the window
    // is destroyed on return.
    if (const FoundBackup *chosen = window.chosen())
        return *chosen;
    return std::nullopt;
}

QString failedMessage(const Status &why)
{
    // Promises that the current data is unchanged, which rests on a failed restore leaving the
    // live pair as it was.
    return QStringLiteral("恢复失败，当前的资料没有改动。\n%1").arg(why.message());
}

} // namespace

void connectRestoreCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    commands.setHandler(Command::RestoreData, [&] { restoreDataCommand(services, office, view); });
}

void restoreDataCommand(const Services &services, Office &office, MainView &view)
{
    Prompts &prompts = services.prompts;
    if (!office.settings().isAdministrator()) {
        prompts.message(QStringLiteral("只有管理员才能恢复数据，请以管理员身份登录后再试"), PromptIcon::Warning);
        return;
    }
    const std::optional<FoundBackup> chosen = chooseBackup(services, view.widget());
    if (!chosen)
        return;
    // The totals are read from the live database at this moment, so the operator compares the
    // backup with the data as it stands now.
    if (!prompts.question(restoreQuestion(*chosen, pairTotals(office.subscribers()))))
        return;
    // Starts as ok and stays so when the restore is refused before the database is closed.
    Status reopened;
    const Result<RestoreDone> done = [&] {
        const BusyCursor busy;
        return restoreBackup(office, services.files, services.locations, *chosen,
                             {office.settings().role, services.clock.now()},
                             reopenSubscribers(services), reopened);
    }();
    // Checked before done, because a lost database ends the run whether or not the data was
    // replaced.
    if (!reopened) {
        prompts.message(reopened.message());
        view.endRunNow();
        return;
    }
    if (!done) {
        prompts.message(failedMessage(done.status()), PromptIcon::Warning);
        return;
    }
    prompts.message(restoredMessage(*done));
    view.refreshDisplay();
}

bool offerRestoreAtStart(const Services &services, QWidget *parent, const QString &refusal,
                         const QDateTime &uncheckedSettings)
{
    Prompts &prompts = services.prompts;
    if (!prompts.question(refusal + QStringLiteral("\r\n\r\n要现在从备份中恢复吗？（需要管理员密码）")))
        return false;
    const InputAnswer password = prompts.passwordInput(QStringLiteral("请输入管理员密码"), QStringLiteral("恢复数据"));
    if (!password.confirmed)
        return false;
    const Result<bool> matches = adminPasswordMatches(services.file(files::kSettings), password.text);
    if (!matches || !*matches) {
        prompts.message(matches ? QStringLiteral("管理员密码不对，没有恢复")
                                : QStringLiteral("无法核对管理员密码，没有恢复：%1").arg(matches.message()),
                        PromptIcon::Warning);
        return false;
    }
    const std::optional<FoundBackup> chosen = chooseBackup(services, parent);
    if (!chosen)
        return false;
    if (uncheckedSettings.isValid()) {
        const Result<bool> madeAnew = settingsYoungerThan(uncheckedSettings, chosen->mainPath);
        if (!madeAnew) {
            prompts.message(failedMessage(madeAnew.status()), PromptIcon::Warning);
            return false;
        }
        if (*madeAnew) {
            prompts.message(kSettingsMadeAnew); // as the login says it
            return false;
        }
    }
    if (!prompts.question(restoreQuestion(*chosen, Status::error(StatusCode::Damaged, QStringLiteral("已损坏")))))
        return false;
    const Result<RestoreDone> done = [&] {
        const BusyCursor busy;
        return restoreBackupClosed(services.files, services.locations, *chosen, services.file(files::kSubscribers),
                                   {QStringLiteral("管理员"), services.clock.now()});
    }();
    if (!done) {
        prompts.message(failedMessage(done.status()), PromptIcon::Warning);
        return false;
    }
    prompts.message(restoredMessage(*done));
    return true;
}

} // namespace vendrel
