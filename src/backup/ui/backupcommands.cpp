#include "backup/ui/backupcommands.h"

#include "platform/ui/busycursor.h"
#include "backup/floppy.h"
#include "backup/ondemandbackup.h"
#include "backup/ui/restorecommands.h"
#include "billing/journal.h"
#include "session/office.h"
#include "session/reopen.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"

namespace vendrel {

namespace {

// Without its database the office cannot go on: the operator is told why and the run ends.
bool endRunIfLost(const Status &reopened, const Services &services, MainView &view)
{
    // True tells the caller to return at once, without touching the office again.
    if (reopened)
        return false;
    services.prompts.message(reopened.message());
    view.endRunNow();
    return true;
}

// An action that has happened goes into the journal; when it cannot, the
// operator hears so, and the action stands.
void noteInJournal(const Services &services, Office &office, JournalKind kind, const QString &detail)
{
    // Needs an open subscriber database, so after a reopen it may be called only once endRunIfLost
    // has returned false.
    if (Status s = recordAction(office.subscribers(), kind, {office.settings().role, services.clock.now()}, detail); !s)
        services.prompts.message(journalNotWrittenMessage(s), PromptIcon::Warning);
}

} // namespace

void connectBackupCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    // The handlers hold references, so services, office and view must live as long as the command
    // table can call them.
    commands.setHandler(Command::OnDemandBackup, [&] { backUpNowCommand(services, office, view); });
    commands.setHandler(Command::FloppyExport, [&] { floppyExportCommand(services, office); });
    commands.setHandler(Command::FloppyImport, [&] { floppyImportCommand(services, office, view); });
    connectRestoreCommands(commands, services, office, view);
}

void backUpNowCommand(const Services &services, Office &office, MainView &view)
{
    const BackupOutcome outcome = [&] {
        const BusyCursor busy;
        return backUpNow(office, services.files, services.locations, services.clock.now(), reopenSubscribers(services));
    }();
    // The copies and the reopening succeed or fail independently, so the operator may get a
    // message about each.
    if (!outcome.copies)
        services.prompts.message(outcome.copies.message(), PromptIcon::Warning);
    if (endRunIfLost(outcome.reopened, services, view))
        return;
    // Written after the copying, so the entry is in the live journal but not in the backup just
    // made.
    if (outcome.copies)
        noteInJournal(services, office, JournalKind::Backup, QStringLiteral("随时备份"));
}

void floppyExportCommand(const Services &services, Office &office)
{
    Prompts &prompts = services.prompts;
    if (!prompts.plainQuestion(kFloppyExportQuestion))
        return;
    // The export reads from the office's open database and hands back no reopened status, so there
    // is no lost database to check for here.
    const Status exported = [&] {
        const BusyCursor busy; // a question about room on the drive shows the normal cursor
        return exportToFloppy(office.subscribers(), services.files, prompts, services.locations, services.clock.now());
    }();
    prompts.message(exported ? kFloppyExported : exported.message());
    if (exported)
        noteInJournal(services, office, JournalKind::FloppyExport, QStringLiteral("资料已复制到软盘"));
}

void floppyImportCommand(const Services &services, Office &office, MainView &view)
{
    Prompts &prompts = services.prompts;
    if (!prompts.plainQuestion(kFloppyImportQuestion))
        return;
    const ImportOutcome outcome = [&] {
        const BusyCursor busy;
        return importFromFloppy(office, services.files, services.locations, services.clock.now(), reopenSubscribers(services));
    }();
    prompts.message(outcome.message);
    if (endRunIfLost(outcome.reopened, services, view))
        return;
    if (outcome.imported)
        view.refreshDisplay();
}

} // namespace vendrel
