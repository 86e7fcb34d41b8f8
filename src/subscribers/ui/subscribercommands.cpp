/*
 * Wires the main window's subscriber commands to handlers and carries each one out from the
 * operator's input to the updated view. The village commands change the registry file first and
 * touch the tree only once that has succeeded, so a refusal leaves the tree as it was. The editor
 * command checks the current subscriber where the job needs one, then runs a modal dialog. The
 * sort reports two separate results, its own and that of reopening the database, and the order in
 * which they are judged matters.
 */
#include "subscribers/ui/subscribercommands.h"

#include "billing/journal.h"
#include "platform/ui/progresswindow.h"
#include "session/office.h"
#include "session/reopen.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"
#include "subscribers/addresssort.h"
#include "subscribers/maintenance.h"
#include "subscribers/ui/editorjobs.h"
#include "subscribers/ui/importcommands.h"
#include "subscribers/villages.h"

namespace vendrel {

void connectSubscriberCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    // The handlers keep references, so services, office and view must outlive the handlers in the
    // command table.
    commands.setHandler(Command::RegisterVillage, [&] { registerVillageCommand(services, view); });
    commands.setHandler(Command::UnregisterVillage, [&] { unregisterVillageCommand(services, view); });
    for (const auto &[command, job] :
         {std::pair{Command::NewSubscriber, EditorJob::Add}, std::pair{Command::ModifySubscriber, EditorJob::Modify},
          std::pair{Command::DeleteSubscriber, EditorJob::Delete}, std::pair{Command::Search, EditorJob::Search}}) {
        // job is copied into the handler because the pair it comes from belongs to the loop's
        // temporary list, which is gone by the time the command runs.
        commands.setHandler(command,
                            [&services, &office, &view, job = job] { openSubscriberEditor(services, office, view, job); });
    }
    commands.setHandler(Command::SortByAddress, [&] { sortByAddressCommand(services, office, view); });
    connectImportCommands(commands, services, office, view);
}

void registerVillageCommand(const Services &services, MainView &view)
{
    Prompts &prompts = services.prompts;
    const InputAnswer answer = prompts.input(kRegisterVillagePrompt, kRegisterVillageTitle);
    // Cancelling and confirming an empty text both end quietly, without a message.
    if (!answer.confirmed || answer.text.isEmpty())
        return;
    const QString village = answer.text;
    if (Status s = registerVillage(services.files, services.file(files::kVillages), village); !s) {
        prompts.message(s.message());
        return;
    }
    prompts.message(villageRegisteredMessage(village));
    view.appendVillageNode(village);
}

void unregisterVillageCommand(const Services &services, MainView &view)
{
    Prompts &prompts = services.prompts;
    const TreeSelection node = view.selectedTreeNode();
    if (!node.any) {
        prompts.message(QStringLiteral("请先在左边的村名树中选定要注销的村名"));
        return;
    }
    // Judged on the tree as shown: a subscriber node, or a village with subscribers.
    if (node.isSubscriber || node.hasChildren) {
        prompts.message(kVillageHasSubscribers);
        return;
    }
    // The node's text serves as the registry key and must equal the registered name exactly;
    // otherwise the call is refused and the node stays.
    if (Status s = unregisterVillage(services.files, services.file(files::kVillages), node.text); !s) {
        prompts.message(s.message());
        return;
    }
    view.removeSelectedTreeNode();
}

void openSubscriberEditor(const Services &services, Office &office, MainView &view, EditorJob job)
{
    if (job == EditorJob::Modify || job == EditorJob::Delete) {
        const EditAction action = job == EditorJob::Modify ? EditAction::Modify : EditAction::Delete;
        // Add and Search skip this check because they need no current subscriber. For the other
        // two a refusal comes before any editor is built.
        if (Status s = checkCurrentSubscriber(office.atCurrent(), action); !s) {
            services.prompts.message(s.message());
            return;
        }
    }
    if (job == EditorJob::Search)
        view.stage().setDetailVerticalScrollBar(true);
    // exec() returns when the dialog closes, and the editor is then destroyed here, ahead of its
    // parent widget.
    const std::unique_ptr<SubscriberEditor> editor = makeSubscriberEditor(services, office, view, job, view.widget());
    editor->exec();
}

void sortByAddressCommand(const Services &services, Office &office, MainView &view)
{
    Prompts &prompts = services.prompts;
    if (!prompts.question(QStringLiteral("确认后本数据库将按用户地址排列且不可逆转,原来的顺序不复存在,要继续吗?")))
        return;
    // Starts out as success, so it reports a failure only if sortByAddress puts one there.
    Status reopened;
    ProgressWindow progress(QStringLiteral("正在按址排列..."), QStringLiteral("sortProgress"), view.widget());
    const Status sorted = sortByAddress(office, services.file(files::kSortScratch),
                                        {office.settings().role, services.clock.now()}, reopenSubscribers(services),
                                        reopened, progress.progress());
    progress.finish();
    // Judged before the sort's own result: without a reopened database there is nothing to go on
    // with, so the run ends. If both failed, only this message is shown.
    if (!reopened) {
        prompts.message(reopened.message());
        view.endRunNow();
        return;
    }
    if (!sorted) {
        prompts.message(QStringLiteral("按址排列没有完成，数据库保持原来的顺序(%1)").arg(sorted.message()));
        return;
    }
    view.refreshDisplay();
}

} // namespace vendrel
