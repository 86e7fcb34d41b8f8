/*
 * Connects the rollover, suspension and new-year commands to their handlers and leads the operator
 * through each. A handler first asks or checks where the job needs it, then runs the job, tells
 * the outcome and redraws the main window. The two rollovers run under a progress window and
 * return early on failure, before any redraw.
 */
#include "billing/ui/rollovercommands.h"

#include "billing/newyear.h"
#include "billing/rollover.h"
#include "billing/suspension.h"
#include "billing/ui/suspensionwindow.h"
#include "platform/ui/progresswindow.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"

namespace vendrel {

void connectRolloverCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    // The handlers hold references, so services, office and view must outlive their use by the
    // command table.
    commands.setHandler(Command::MonthlyRollover, [&] { monthlyRolloverCommand(services, office, view); });
    commands.setHandler(Command::Suspend, [&] { suspensionCommand(services, office, view, SuspensionJob::Suspend); });
    commands.setHandler(Command::Reopen, [&] { suspensionCommand(services, office, view, SuspensionJob::Reopen); });
    commands.setHandler(Command::NewYearRollover, [&] { newYearRolloverCommand(services, office, view); });
}

void monthlyRolloverCommand(const Services &services, Office &office, MainView &view)
{
    // The time is read once, so the charges and the list written after them carry the same moment.
    const QDateTime now = services.clock.now();
    ProgressWindow progress(QStringLiteral("正在结转月租..."), QStringLiteral("rolloverProgress"), view.widget());
    const Result<RolloverTally> tally =
        runMonthlyRollover(office.subscribers(), office.settings().monthlyFee, {office.settings().role, now}, progress.progress());
    // Ended before the result is tested, so success and failure both give their message with the
    // progress over.
    progress.finish();
    if (!tally) {
        services.prompts.message(rolloverFailedMessage(tally.status()));
        return;
    }
    services.prompts.message(rolloverMessage(*tally));
    view.refreshDisplay();
    if (tally->noReferenceDate == 0)
        return;
    // The rollover is already done and reported here; a failure now concerns the list alone and
    // undoes no charge.
    if (Status s = writeNoReferenceDateList(office.subscribers(), services.file(files::kList), now); !s) {
        services.prompts.message(QStringLiteral("清单生成失败：") + s.message());
        return;
    }
    view.openTableWindow(files::kList, TableRows::Households);
}

void suspensionCommand(const Services &services, Office &office, MainView &view, SuspensionJob job)
{
    // SuspensionWindow requires a subscriber the job may start on, so this check has to come
    // before it is built.
    if (Status s = checkSuspensionStart(office.atCurrent(), job); !s) {
        services.prompts.message(s.message());
        return;
    }
    SuspensionWindow window(services, office, job, view.widget());
    window.exec();
    // The window's result is not looked at: the subscriber is shown again even if the window was
    // closed without a change.
    view.showCurrentSubscriber();
}

void newYearRolloverCommand(const Services &services, Office &office, MainView &view)
{
    // Nothing has been touched yet, so a no ends the command with just a message.
    if (!services.prompts.question(kNewYearQuestion, kNewYearTitle)) {
        services.prompts.message(kNewYearDeclined);
        return;
    }
    ProgressWindow progress(QStringLiteral("正在新年结转..."), QStringLiteral("newYearProgress"), view.widget());
    const Status s = runNewYearRollover(office.subscribers(), {office.settings().role, services.clock.now()}, progress.progress());
    progress.finish();
    if (!s) {
        services.prompts.message(newYearFailedMessage(s));
        return;
    }
    services.prompts.message(kNewYearDone);
    view.showCurrentSubscriber();
}

} // namespace vendrel
