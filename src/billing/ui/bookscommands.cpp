/*
 * Ties the bookkeeping commands to the windows that carry them out. Each handler opens a modal
 * window on the stack and returns when it is closed; reversal and payment methods first test the
 * operator's role and stop with a message if it is not allowed.
 */
#include "billing/ui/bookscommands.h"

#include "billing/paymentsource.h"
#include "billing/reversal.h"
#include "billing/ui/dayclosingwindow.h"
#include "billing/ui/journalwindow.h"
#include "billing/ui/paymethodswindow.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"

namespace vendrel {

// The handlers keep references to services, office and view, so these three must outlive the
// command table's use of them.
void connectBooksCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    commands.setHandler(Command::Journal, [&] { journalCommand(services, office, view); });
    commands.setHandler(Command::Reversal, [&] { reversalCommand(services, office, view); });
    commands.setHandler(Command::DayClosing, [&] { dayClosingCommand(services, office, view); });
    commands.setHandler(Command::PayMethods, [&] { payMethodsCommand(services, office, view); });
}

void journalCommand(const Services &services, Office &office, MainView &view)
{
    JournalWindow window(services, office, view, JournalWindow::View::Day, view.widget());
    window.exec();
}

void reversalCommand(const Services &services, Office &office, MainView &view)
{
    if (!mayReverse(office.settings().role)) {
        services.prompts.message(kReversalNotAllowed, PromptIcon::Warning);
        return;
    }
    // The same window as the journal command, opened on the household's entries instead of the
    // day's.
    JournalWindow window(services, office, view, JournalWindow::View::Household, view.widget());
    window.exec();
}

void dayClosingCommand(const Services &services, Office &office, MainView &view)
{
    DayClosingWindow window(services, office, view, view.widget());
    window.exec();
}

void payMethodsCommand(const Services &services, Office &office, MainView &view)
{
    if (!mayChangePayMethods(office.settings().role)) {
        services.prompts.message(kPayMethodsNotAllowed, PromptIcon::Warning);
        return;
    }
    PayMethodsWindow window(services, office, view.widget());
    window.exec();
}

} // namespace vendrel
