/*
 * Hooks the fee commands up to the command table: a handler opens a modal fee dialog over the main
 * view and refreshes the display once it closes, whatever the dialog's result, or puts the list of
 * ending reliefs in the detail box. The handlers that need the administrator ask administratorOnly
 * first and stop there if it says no. They capture the services, office and view by reference, so
 * those must live as long as the handlers can run.
 */
#include "billing/ui/feecommands.h"

#include "billing/householdfees.h"
#include "billing/ui/batchfeewindow.h"
#include "billing/ui/feeclasseswindow.h"
#include "billing/ui/householdfeewindow.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "reports/classledger.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"
#include "shell/stage.h"

namespace vendrel {

namespace {

bool administratorOnly(const Services &services, const Office &office)
{
    if (maySetFees(office.settings().role))
        return true;
    services.prompts.message(kFeesNotAllowed, PromptIcon::Warning);
    return false;
}

} // namespace

void connectFeeCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    commands.setHandler(Command::FeeClasses, [&] {
        if (!administratorOnly(services, office))
            return;
        FeeClassesWindow window(services, office, view.widget());
        window.exec();
        view.refreshDisplay();
    });
    commands.setHandler(Command::HouseholdFee, [&] {
        HouseholdFeeWindow window(services, office, view.widget());
        window.exec();
        view.refreshDisplay();
    });
    commands.setHandler(Command::BatchFee, [&] {
        if (!administratorOnly(services, office))
            return;
        BatchFeeWindow window(services, office, view.widget());
        window.exec();
        view.refreshDisplay();
    });
    commands.setHandler(Command::EndingReliefs, [&] {
        const QDate today = services.clock.now().date();
        const Result<FeeBook> book = loadFeeBook(office.subscribers(), office.settings().monthlyFee);
        // A fee book that failed to load passes its status on as the result, so the one check
        // below reports either failure.
        const Result<std::vector<EndingRelief>> ending =
            book ? reliefsEndingWithinAMonth(office.subscribers(), *book, today) : book.status();
        if (!ending) {
            services.prompts.message(ending.message(), PromptIcon::Warning);
            return;
        }
        view.stage().showSummary(endingReliefsText(*ending), {});
    });
}

} // namespace vendrel
