/*
 * Connects the report menu to two kinds of output: the current household's payment log, shown on
 * the stage, and lists that are written to a file and then opened in the table window. It also
 * supplies the optional fee columns for tables of households, whose data is loaded only when the
 * returned function is called.
 */
#include "reports/ui/listcommands.h"

#include "billing/householdfees.h"
#include "common/money.h"
#include "platform/ui/busycursor.h"
#include "reports/feecolumns.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"

#include <memory>

namespace vendrel {

void connectReportCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    commands.setHandler(Command::RecordsOfHousehold, [&] { paymentLogCommand(office, view.stage()); });
    for (const auto &[command, kind] : {std::pair{Command::RecordsOfToday, ListKind::PaidToday},
                                        std::pair{Command::RecordsOfMonth, ListKind::PaidThisMonth},
                                        std::pair{Command::RecordsAll, ListKind::PaidThisYear},
                                        std::pair{Command::PaidUntilQuery, ListKind::PaidUntilYear},
                                        std::pair{Command::SubscriberList, ListKind::Subscribers}}) {
        // Each handler keeps its own copy of kind, because the pair it comes from is gone once the
        // loop ends.
        commands.setHandler(command,
                            [&services, &office, &view, kind = kind] { listCommand(services, office, view, kind); });
    }
}

void paymentLogCommand(Office &office, Stage &stage)
{
    // Scans leave the cursor anywhere, so atCurrent puts it back on the household last shown. A
    // read error appears in the log's place.
    const Result<QString> log = paymentLogText(office.atCurrent());
    stage.showSummary(log ? *log : log.message(), {.keepNameChooser = true, .verticalScrollBar = true});
}

void listCommand(const Services &services, Office &office, MainView &view, ListKind kind)
{
    int year = 0;
    if (kind == ListKind::PaidUntilYear) {
        // Cancelling returns before buildList, so the earlier list file stays. Text such as "abc"
        // gives year 0, and the list is still built but matches nobody.
        const std::optional<int> entered = askPaidUntilYear(services.prompts);
        if (!entered)
            return;
        year = *entered;
    }
    const Status built = [&] {
        const BusyCursor busy;
        return buildList(office.subscribers(), kind, services.file(files::kList), services.clock.now(), year);
    }();
    // Returning here keeps the table window from opening on a list that was not built.
    if (!built) {
        services.prompts.message(QStringLiteral("清单生成失败：") + built.message());
        return;
    }
    view.openTableWindow(files::kList, TableRows::Households);
}

HouseholdColumnsOffer feeColumnsOffer(const RecordDb &subscribers, Money standardFee, const QDate &today, bool shown)
{
    // The fee and date are copied but the database is held by reference, so subscribers must
    // outlive the offer.
    const auto make = [&subscribers, standardFee, today]() -> Result<HouseholdColumns> {
        Result<FeeBook> book = loadFeeBook(subscribers, standardFee);
        if (!book)
            return Status::error(book.code(), QStringLiteral("无法读取收费标准：") + book.message());
        // Shared ownership keeps the standings alive after make returns, for every copy of the
        // column function.
        const auto standings = std::make_shared<const FeeStandings>(*book, today);
        return HouseholdColumns{{{kFeeClassHeading, false}, {kMonthlyDueHeading, true}},
                                [standings](qint64 household) {
                                    const FeeStanding &standing = standings->of(household);
                                    return QStringList{standing.feeClass, moneyText(standing.due)};
                                }};
    };
    return {QStringLiteral("收费类别和月应收"), make, shown};
}

} // namespace vendrel
