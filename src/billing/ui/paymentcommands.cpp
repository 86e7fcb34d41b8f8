/*
 * Binds four main-window commands to payment actions: three open one modal payment window, each
 * with its own job, and the fourth undoes a payment. The handlers hold services, office and view
 * by reference, so those objects must outlive the handlers in the command table.
 */
#include "billing/ui/paymentcommands.h"

#include "billing/paymentposting.h"
#include "billing/undopayment.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"

namespace vendrel {

void connectPaymentCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    // Each handler takes its own copy of job, because the loop's binding is gone by the time a
    // command runs.
    for (const auto &[command, job] : {std::pair{Command::CashPayment, PaymentJob::Cash},
                                       std::pair{Command::OneOffPayment, PaymentJob::Annual},
                                       std::pair{Command::CollectionVisit, PaymentJob::Visit}}) {
        commands.setHandler(command,
                            [&services, &office, &view, job = job] { openPaymentWindow(services, office, view, job); });
    }
    commands.setHandler(Command::UndoPayment, [&] { undoPaymentCommand(services, office, view); });
}

void openPaymentWindow(const Services &services, Office &office, MainView &view, PaymentJob job)
{
    // The window's constructor requires a current subscriber, so a refusal ends the command here.
    if (Result<SubscriberRecord> current = currentSubscriber(office.atCurrent()); !current) {
        services.prompts.message(current.message());
        return;
    }
    if (job == PaymentJob::Annual)
        services.prompts.message(kOneOffPaymentNotice);
    PaymentWindow window(services, office, view, job, view.widget());
    window.exec();
}

void undoPaymentCommand(const Services &services, Office &office, MainView &view)
{
    // The view is redrawn only when undoPayment reports success.
    if (undoPayment(office.atCurrent(), PaymentDesk::of(services, office.settings())))
        view.showCurrentSubscriber();
}

} // namespace vendrel
