#include "billing/ui/paymentcommands.h"

#include "billing/paymentposting.h"
#include "billing/ui/paymentwindow.h"
#include "billing/undopayment.h"
#include "session/office.h"
#include "session/services.h"
#include "session/windowmode.h"
#include "shell/commands.h"
#include "shell/mainview.h"

namespace vendrel {

void connectPaymentCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    for (const auto &[command, windowMode] : {std::pair{Command::CashPayment, int(mode::CashPayment)},
                                              std::pair{Command::OneOffPayment, int(mode::OneOffPayment)},
                                              std::pair{Command::CollectionVisit, int(mode::CollectionVisit)}}) {
        commands.setHandler(command, [&services, &office, &view, windowMode = windowMode] {
            openPaymentWindow(services, office, view, windowMode);
        });
    }
    commands.setHandler(Command::UndoPayment, [&] { undoPaymentCommand(services, office, view); });
}

void openPaymentWindow(const Services &services, Office &office, MainView &view, int windowMode)
{
    office.setWindowMode(windowMode);
    if (Result<SubscriberRecord> current = currentSubscriber(office); !current) {
        services.prompts.message(current.message());
        return;
    }
    if (windowMode == mode::OneOffPayment)
        services.prompts.message(kOneOffPaymentNotice);
    PaymentWindow window(services, office, view, office.windowMode(), view.widget());
    window.exec();
}

void undoPaymentCommand(const Services &services, Office &office, MainView &view)
{
    if (undoPayment(services, office))
        view.showCurrentSubscriber();
}

} // namespace vendrel
