#include "printing/ui/noticecommands.h"

#include "printing/notices.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/mainview.h"

namespace vendrel {

namespace {

// The notices in the summary layout, with the vertical scroll bar; printing keeps
// each copy on one page.
void showNotices(const Services &services, MainView &view, const Result<NoticeText> &notices)
{
    if (!notices) {
        view.showSummary({}, {.verticalScrollBar = true});
        services.prompts.message(QStringLiteral("催收通知生成失败：") + notices.message(), PromptIcon::Warning);
        return;
    }
    view.showSummary(notices->text, {.verticalScrollBar = true, .printBlockStarts = notices->copyStarts});
}

} // namespace

void connectNoticeCommands(CommandTable &commands, const Services &services, Office &office, MainView &view,
                           NoticePager &pager)
{
    commands.setHandler(Command::NoticeOne, [&] { noticeOneCommand(services, office, view); });
    commands.setHandler(Command::NoticesMany, [&] { noticesManyCommand(services, office, view, pager); });
    view.setNextPageHandler([&] { nextNoticePageCommand(services, office, view, pager); });
}

void noticeOneCommand(const Services &services, Office &office, MainView &view)
{
    showNotices(services, view, householdNotices(office.atCurrent(), services.clock.today()));
    view.setNextPageVisible(false);
}

void noticesManyCommand(const Services &services, Office &office, MainView &view, NoticePager &pager)
{
    pager.start();
    showNotices(services, view, noticesPage(office.subscribers(), pager.page, services.clock.today()));
    view.setNextPageVisible(true);
}

void nextNoticePageCommand(const Services &services, Office &office, MainView &view, NoticePager &pager)
{
    if (!pager.running) {
        view.clearDetail();
        return;
    }
    ++pager.page;
    showNotices(services, view, noticesPage(office.subscribers(), pager.page, services.clock.today()));
}

} // namespace vendrel
