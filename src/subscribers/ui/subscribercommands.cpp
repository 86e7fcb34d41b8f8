#include "subscribers/ui/subscribercommands.h"

#include "mainwindow/ui/mainview.h"
#include "session/session.h"
#include "storage/datafiles.h"
#include "subscribers/addresssort.h"
#include "subscribers/maintenance.h"
#include "subscribers/treecache.h"
#include "subscribers/ui/subscribereditor.h"
#include "subscribers/villages.h"

namespace vendrel {

void registerVillageCommand(Session &session, MainView &view)
{
    Prompts &prompts = session.services.prompts;
    const InputAnswer answer = prompts.input(kRegisterVillagePrompt, kRegisterVillageTitle);
    if (!answer.confirmed || answer.text.isEmpty())
        return;
    const QString village = answer.text;
    if (Status s = registerVillage(session.services.files, session.file(files::kVillages), village); !s) {
        prompts.message(s.message());
        return;
    }
    discardTreeCache(session);
    prompts.message(villageRegisteredMessage(village));
    view.appendVillageNode(village);
}

void unregisterVillageCommand(Session &session, MainView &view)
{
    Prompts &prompts = session.services.prompts;
    const TreeSelection node = view.selectedTreeNode();
    if (!node.any) {
        prompts.message(QStringLiteral("请先在左边的村名树中选定要注销的村名"));
        return;
    }
    // Judged on the tree as shown: a subscriber node, or a village with subscribers.
    if (node.isSubscriber || node.hasChildren) {
        prompts.message(kVillageHasSubscribers);
        return;
    }
    if (Status s = unregisterVillage(session.services.files, session.file(files::kVillages), node.text); !s) {
        prompts.message(s.message());
        return;
    }
    view.removeSelectedTreeNode();
    discardTreeCache(session);
}

void openSubscriberEditor(Session &session, MainView &view, int editorMode, std::function<void()> showList)
{
    Prompts &prompts = session.services.prompts;
    if (!session.subscribers) {
        prompts.message(QStringLiteral("用户数据库没有打开"));
        return;
    }
    if (editorMode == mode::ModifySubscriber || editorMode == mode::DeleteSubscriber) {
        const EditAction action = editorMode == mode::ModifySubscriber ? EditAction::Modify : EditAction::Delete;
        if (Status s = checkCurrentSubscriber(session, action); !s) {
            prompts.message(s.message());
            return;
        }
    } else if (editorMode != mode::AddSubscriber && editorMode != mode::Search) {
        return;
    }
    session.windowMode = editorMode;
    if (editorMode == mode::Search)
        view.setDetailVerticalScrollBar(true);
    SubscriberEditor editor(session, view, std::move(showList), view.widget());
    editor.exec();
}

void sortByAddressCommand(Session &session, MainView &view)
{
    Prompts &prompts = session.services.prompts;
    if (!prompts.question(QStringLiteral("确认后本数据库将按用户地址排列且不可逆转,原来的顺序不复存在,要继续吗?")))
        return;
    if (!session.subscribers) {
        prompts.message(QStringLiteral("用户数据库没有打开"));
        return;
    }
    if (Status s = sortByAddress(*session.subscribers, session.file(files::kSortScratch)); !s) {
        prompts.message(QStringLiteral("按址排列没有完成，数据库保持原来的顺序(%1)").arg(s.message()));
        return;
    }
    // The tree's subscriber nodes hold record numbers, which the sort changed.
    discardTreeCache(session);
    view.refreshDisplay();
}

} // namespace vendrel
