#include "reports/ui/listcommands.h"

#include "mainwindow/ui/mainview.h"
#include "printing/ui/ledgertablewindow.h"
#include "session/session.h"
#include "storage/datafiles.h"

namespace vendrel {

void paymentLogCommand(Session &session, MainView &view)
{
    if (!session.subscribers)
        return;
    const Result<QString> log = paymentLogText(*session.subscribers);
    view.showSummaryText(log ? *log : log.message());
    view.showNameChooser();
    view.setDetailVerticalScrollBar(true);
}

void listCommand(Session &session, MainView &view, ListKind kind)
{
    if (!session.subscribers)
        return;
    int year = 0;
    if (kind == ListKind::PaidUntilYear) {
        const std::optional<int> entered = askPaidUntilYear(session.services.prompts);
        if (!entered)
            return;
        year = *entered;
    }
    const Status built = buildList(*session.subscribers, kind, session.file(files::kList),
                                   session.services.clock.now(), year);
    if (!built) {
        session.services.prompts.message(QStringLiteral("清单生成失败：") + built.message());
        return;
    }
    LedgerTableWindow window(session, view.widget(), files::kList);
    window.exec();
}

} // namespace vendrel
