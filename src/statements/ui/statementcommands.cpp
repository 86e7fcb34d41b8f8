/*
 * Opens the modal statement window for the import command and refreshes the main view afterwards
 * if anything was posted.
 */
#include "statements/ui/statementcommands.h"

#include "shell/commands.h"
#include "shell/mainview.h"
#include "statements/ui/statementwindow.h"

namespace vendrel {

void connectStatementCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    // The handler captures by reference, so services, office and view must outlive its use.
    commands.setHandler(Command::ImportStatement, [&] { importStatementCommand(services, office, view); });
}

void importStatementCommand(const Services &services, Office &office, MainView &view)
{
    StatementWindow window(services, office, view.widget());
    window.exec();
    if (window.posted())
        view.refreshDisplay();
}

} // namespace vendrel
