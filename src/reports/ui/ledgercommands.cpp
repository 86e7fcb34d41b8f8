/*
 * Runs the general ledger for the whole office or one village and puts its totals on the stage.
 * The text grows in steps: totals first, then lines by fee class, then, for the whole office,
 * lines by payment method. It is shown only once every step has succeeded, so an error leaves a
 * message and no partial ledger. The detail buttons open lists that an earlier ledger run wrote.
 */
#include "reports/ui/ledgercommands.h"

#include "billing/householdfees.h"
#include "platform/ui/busycursor.h"
#include "printing/ledgertable.h"
#include "reports/classledger.h"
#include "reports/ledger.h"
#include "reports/methodledger.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"
#include "storage/feetables.h"

#include <optional>

namespace vendrel {

void connectLedgerCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    // The handlers hold references, so services, office and view must outlive the command table's
    // use of them.
    commands.setHandler(Command::GeneralLedger, [&] { ledgerCommand(services, office, view.stage(), {}); });
    commands.setHandler(Command::VillageTotal, [&] { villageTotalCommand(services, office, view); });
    view.stage().setLedgerButtonHandler([&view](int n) { ledgerDetailCommand(view, n); });
}

void ledgerCommand(const Services &services, Office &office, Stage &stage, const QString &village)
{
    // An office with fee classes sees its lines by class too; one without reads as it always did.
    std::optional<FeeBook> book;
    if (hasFeeTables(office.subscribers())) {
        Result<FeeBook> loaded = loadFeeBook(office.subscribers(), office.settings().monthlyFee);
        if (!loaded) {
            services.prompts.message(QStringLiteral("总帐生成失败：") + loaded.message(), PromptIcon::Warning);
            return;
        }
        book.emplace(std::move(*loaded));
    }
    // Built from *book and declared after it, so the tally is destroyed first. Without fee tables
    // it stays empty and runLedger gets a null pointer.
    std::optional<ClassTally> classes;
    if (book)
        classes.emplace(*book, services.clock.now().date());
    // The lambda ends the busy cursor with the scan, before any message box can open.
    const Result<LedgerTotals> totals = [&] {
        const BusyCursor busy;
        return runLedger(office.subscribers(), village, services.locations.programDir(), services.clock.now(),
                         classes ? &*classes : nullptr);
    }();
    if (!totals) {
        services.prompts.message(QStringLiteral("总帐生成失败：") + totals.message(), PromptIcon::Warning);
        return;
    }
    QString text = ledgerText(*totals, !village.isEmpty());
    if (classes)
        text += classLinesText(classes->lines());
    // The journal knows each payment's household but not its village now: the lines are the office's.
    if (village.isEmpty()) {
        const Result<std::vector<MethodLine>> methods = yearMethodLines(office.subscribers(), services.clock.now().date());
        if (!methods) {
            services.prompts.message(QStringLiteral("总帐生成失败：") + methods.message(), PromptIcon::Warning);
            return;
        }
        text += methodLinesText(*methods);
    }
    stage.showSummary(text, {});
    stage.showLedgerButtons();
}

void villageTotalCommand(const Services &services, Office &office, MainView &view)
{
    const TreeSelection node = view.selectedTreeNode();
    // A subscriber node stands for its village, its parent's text. An empty text makes
    // ledgerCommand total the whole office.
    ledgerCommand(services, office, view.stage(), node.isSubscriber ? node.parentText : node.text);
}

void ledgerDetailCommand(MainView &view, int n)
{
    // Nothing is recomputed here: list n, 1 to 4, is shown as the last ledger run left it.
    view.openTableWindow(files::ledgerList(n), TableRows::Households);
}

} // namespace vendrel
