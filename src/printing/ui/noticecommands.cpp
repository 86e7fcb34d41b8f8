/*
 * Turns the collection notice commands into text in the stage's summary box. Each command gets a
 * Result from the notice builders, and showNotices either displays its text or empties the box and
 * warns. The caller's NoticePager carries the page between the two paging commands:
 * noticesManyCommand restarts it, and nextNoticePageCommand moves on only while it runs.
 */
#include "printing/ui/noticecommands.h"

#include "printing/notices.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/commands.h"
#include "shell/stage.h"

namespace vendrel {

namespace {

// The notices in the summary layout, with the vertical scroll bar; printing keeps
// each copy on one page.
void showNotices(const Services &services, Stage &stage, const Result<NoticeText> &notices)
{
    // The box is emptied first, so a failed command leaves no earlier notices that could be taken
    // for its result.
    if (!notices) {
        stage.showSummary({}, {.verticalScrollBar = true});
        services.prompts.message(QStringLiteral("催收通知生成失败：") + notices.message(), PromptIcon::Warning);
        return;
    }
    stage.showSummary(notices->text, {.verticalScrollBar = true, .printBlockStarts = notices->copyStarts});
}

} // namespace

void connectNoticeCommands(CommandTable &commands, const Services &services, Office &office, Stage &stage,
                           NoticePager &pager)
{
    // The handlers capture by reference, so services, office and stage must outlive them just as
    // pager must.
    commands.setHandler(Command::NoticeOne, [&] { noticeOneCommand(services, office, stage); });
    commands.setHandler(Command::NoticesMany, [&] { noticesManyCommand(services, office, stage, pager); });
    stage.setNextPageHandler([&] { nextNoticePageCommand(services, office, stage, pager); });
}

void noticeOneCommand(const Services &services, Office &office, Stage &stage)
{
    showNotices(services, stage, householdNotices(office.atCurrent(), services.clock.today()));
    stage.setNextPageVisible(false);
}

void noticesManyCommand(const Services &services, Office &office, Stage &stage, NoticePager &pager)
{
    pager.start();
    showNotices(services, stage, noticesPage(office.subscribers(), pager.page, services.clock.today()));
    stage.setNextPageVisible(true);
}

void nextNoticePageCommand(const Services &services, Office &office, Stage &stage, NoticePager &pager)
{
    if (!pager.running) {
        stage.clearDetail();
        return;
    }
    // Raised before the page is built: start() leaves 0 for the first page, so the first press
    // asks for page 1.
    ++pager.page;
    showNotices(services, stage, noticesPage(office.subscribers(), pager.page, services.clock.today()));
}

} // namespace vendrel
