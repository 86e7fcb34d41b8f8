/*
 * Takes the operator from the menu command to the imported households: role check, import window,
 * backup, import, result message, refreshed display. importChosenRows() does the middle part and
 * returns an empty optional when there is nothing left to tell, otherwise the import's own result,
 * good or bad. The backup has to succeed before the first row is added.
 */
#include "subscribers/ui/importcommands.h"

#include "backup/ondemandbackup.h"
#include "platform/ui/progresswindow.h"
#include "session/office.h"
#include "session/reopen.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"
#include "subscribers/ui/importwindow.h"

#include <QDir>
#include <optional>

namespace vendrel {

// The handler holds references, so services, office and view must outlive its use by the command
// table.
void connectImportCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    commands.setHandler(Command::ImportSubscribers, [&] { importSubscribersCommand(services, office, view); });
}

namespace {

// The rows chosen in the window, imported after a backup; nothing when the window
// is closed or the backup fails (the operator has been told).
std::optional<Result<ImportDone>> importChosenRows(const Services &services, Office &office, MainView &view)
{
    Prompts &prompts = services.prompts;
    // Lives until this function returns, because the import still reads its sheet, plan and
    // options after the dialog has closed.
    ImportWindow window(services, office.subscribers(), view.widget());
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;

    // The data as it was before the import, in 随时备份.
    const BackupOutcome backup =
        backUpNow(office, services.files, services.locations, services.clock.now(), reopenSubscribers(services));
    // Tested before the copies: without the subscriber database open again nothing more can be
    // done, so the run is ended.
    if (!backup.reopened) {
        prompts.message(backup.reopened.message());
        view.endRunNow();
        return std::nullopt;
    }
    if (!backup.copies) {
        prompts.message(QStringLiteral("导入前的随时备份没有做成，没有导入任何用户：\n%1").arg(backup.copies.message()),
                        PromptIcon::Warning);
        return std::nullopt;
    }

    ProgressWindow progress(QStringLiteral("正在导入用户..."), QStringLiteral("importProgress"), view.widget());
    // The database is asked for again here, after the backup has reopened it.
    Result<ImportDone> done = importSubscribers(office.subscribers(), services.files, services.file(files::kVillages),
                                                window.sheet(), window.plan(), window.options(), office.settings().monthlyFee,
                                                QDir::toNativeSeparators(window.path()),
                                                {office.settings().role, services.clock.now()}, progress.progress());
    // Finished before returning, so that the progress window does not stand behind the result
    // message.
    progress.finish();
    return done;
}

} // namespace

void importSubscribersCommand(const Services &services, Office &office, MainView &view)
{
    Prompts &prompts = services.prompts;
    if (!office.settings().isAdministrator()) {
        prompts.message(QStringLiteral("只有管理员才能导入用户，请以管理员身份登录后再试"), PromptIcon::Warning);
        return;
    }
    // The window, and the sheet it holds, are gone before the display is built again.
    const std::optional<Result<ImportDone>> outcome = importChosenRows(services, office, view);
    // Empty means cancelled or already reported, so no second message appears.
    if (!outcome)
        return;
    const Result<ImportDone> &done = *outcome;
    if (!done) {
        prompts.message(done.message(), PromptIcon::Warning);
        return;
    }
    QString message = QStringLiteral("已从 %1 导入%2户").arg(done->source).arg(done->count);
    if (!done->villagesRegistered.isEmpty())
        message += QStringLiteral("，注册了村名：%1").arg(done->villagesRegistered.join(QStringLiteral("、")));
    prompts.message(message + QStringLiteral("\n导入前的资料已保存在“%1”文件夹中").arg(files::kOnDemandBackupDir));
    // Only a successful import gets this far; a failed one added no rows to show.
    view.refreshDisplay();
}

} // namespace vendrel
