#include "reports/ui/ledgercommands.h"

#include "platform/ui/busycursor.h"
#include "printing/ledgertable.h"
#include "billing/householdfees.h"
#include "reports/classledger.h"
#include "reports/ledger.h"
#include "storage/feetables.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"

namespace vendrel {

void connectLedgerCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    commands.setHandler(Command::GeneralLedger, [&] { ledgerCommand(services, office, view.stage(), {}); });
    commands.setHandler(Command::VillageTotal, [&] { villageTotalCommand(services, office, view); });
    view.stage().setLedgerButtonHandler([&view](int n) { ledgerDetailCommand(view, n); });
}

void ledgerCommand(const Services &services, Office &office, Stage &stage, const QString &village)
{
    const Result<LedgerTotals> totals = [&] {
        const BusyCursor busy;
        return runLedger(office.subscribers(), village, services.locations.programDir(), services.clock.now());
    }();
    if (!totals) {
        services.prompts.message(QStringLiteral("总帐生成失败：") + totals.message(), PromptIcon::Warning);
        return;
    }
    QString text = ledgerText(*totals, !village.isEmpty());
    // An office with fee classes sees them too; one without reads as it always did.
    if (hasFeeTables(office.subscribers())) {
        const Result<FeeBook> book = loadFeeBook(office.subscribers(), office.settings().monthlyFee);
        const Result<std::vector<ClassLine>> lines =
            book ? classLines(office.subscribers(), *book, village, services.clock.now().date()) : book.status();
        if (!lines) {
            services.prompts.message(QStringLiteral("总帐生成失败：") + lines.message(), PromptIcon::Warning);
            return;
        }
        text += classLinesText(*lines);
    }
    stage.showSummary(text, {});
    stage.showLedgerButtons();
}

void villageTotalCommand(const Services &services, Office &office, MainView &view)
{
    const TreeSelection node = view.selectedTreeNode();
    ledgerCommand(services, office, view.stage(), node.isSubscriber ? node.parentText : node.text);
}

void ledgerDetailCommand(MainView &view, int n)
{
    view.openTableWindow(files::ledgerList(n));
}

} // namespace vendrel
