/*
 * Runs the two notebook commands and the reminders at the start of a run. A notebook command
 * checks the current record, reads it and hands it to a modal memo window. At start the arrears
 * list is written and shown first, and the reminder check waits for a click on the continue
 * button.
 */
#include "reminders/ui/remindercommands.h"

#include "reminders/notebook.h"
#include "reminders/startupreminders.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"
#include "storage/subscriber.h"

#include <QPushButton>

namespace vendrel {

// The handlers keep references, so services, office and view must outlive every use of the command
// table.
void connectReminderCommands(CommandTable &commands, const Services &services, Office &office, MainView &view)
{
    commands.setHandler(Command::NoteWrite,
                        [&services, &office, &view] { notebookCommand(services, office, view, MemoMode::Write); });
    commands.setHandler(Command::NoteRead,
                        [&services, &office, &view] { notebookCommand(services, office, view, MemoMode::Read); });
}

void notebookCommand(const Services &services, Office &office, MainView &view, MemoMode mode)
{
    const RecordDb &db = office.atCurrent();
    // Checked before the read, so the system record, record 1, never opens a memo window.
    if (Status s = checkNotebookSubscriber(db); !s) {
        services.prompts.message(s.message());
        return;
    }
    const Result<SubscriberRecord> shown = readSubscriber(db);
    if (!shown) {
        services.prompts.message(QStringLiteral("无法读出该户的笔记：") + shown.message(), PromptIcon::Error);
        return;
    }
    MemoWindow window(services, office, *shown, mode, view.widget());
    window.exec();
}

void startUpReminders(const Services &services, Office &office, MainView &view, QPushButton *continueButton)
{
    // A failed list does not end the start-up: the button below is offered either way, so due
    // reminders still come up.
    const Status built = buildArrearsList(office.subscribers(), office.settings().arrearsThreshold,
                                          services.file(files::kList), services.clock.now());
    // A list that could not be written is not shown: a file left from before would
    // show the wrong households.
    if (built)
        view.openTableWindow(files::kList, TableRows::Households);
    else
        services.prompts.message(QStringLiteral("欠费清单生成失败：") + built.message());

    continueButton->show();
    continueButton->setDefault(true);
    continueButton->setFocus();
    // Single shot: a later click on the button does not run the check again. With the button as
    // context, the connection ends when the button is destroyed.
    QObject::connect(
        continueButton, &QPushButton::clicked, continueButton,
        [&services, &office, &view, continueButton] {
            continueButton->setDefault(false);
            continueButton->hide();
            reminderCheck(services, office, view);
        },
        Qt::SingleShotConnection);
}

void reminderCheck(const Services &services, Office &office, MainView &view)
{
    const Result<QString> due = dueReminders(office.subscribers(), services.clock.today());
    if (!due)
        services.prompts.message(QStringLiteral("无法读出提醒日期：") + due.message(), PromptIcon::Error);
    // A failed read ends like a check with none due: after the message the browsing display is
    // built, so the window is not left without one.
    if (due && !due->isEmpty())
        view.stage().showSummary(*due, {});
    else
        view.buildDisplay();
}

} // namespace vendrel
