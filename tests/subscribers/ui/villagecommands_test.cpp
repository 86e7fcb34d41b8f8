/*
 * Runs the commands that register and unregister a village on the registry file of a fixture, with
 * queued answers in place of dialogs and a recording view in place of the main window. Each test
 * prepares the registry or the selection, queues the prompts it expects, calls the command, then
 * checks both the file and what the view was asked to do.
 */
#include "subscribers/ui/subscribercommands.h"

#include "subscribers/subscriberfixture.h"
#include "subscribers/ui/fakemainview.h"
#include "subscribers/villages.h"

#include <QFile>

using namespace vendrel;

namespace {

class VillageCommands : public ::testing::Test {
protected:
    // Raw bytes also reveal a rewrite that keeps the same names. A file that can't be opened reads
    // like an empty one, so callers register a village first.
    QByteArray registryBytes() const
    {
        QFile file(f.file(files::kVillages));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::SubscriberFixture f;
    // Keeps a pointer to the session, so it must stay declared after f: it is then built later and
    // destroyed earlier.
    test::FakeMainView view{f.session};
};

const QString kHasSubscribers = QStringLiteral("目前该村名下尚有用户,暂不能删除");

} // namespace

TEST_F(VillageCommands, RegisterWritesTheVillageAndAppendsItsNode)
{
    f.registerVillages({QStringLiteral("西庄")});
    f.prompts.expectInput(kRegisterVillagePrompt, kRegisterVillageTitle, {true, QStringLiteral("东庄")})
        .expectMessage(QStringLiteral("您输入的东庄村名已录入"));
    registerVillageCommand(f.session, view);

    EXPECT_TRUE(f.prompts.shown().front().endsWith(kRegisterVillagePrompt));
    EXPECT_EQ(f.villages(), (QStringList{QStringLiteral("西庄"), QStringLiteral("东庄")}));
    EXPECT_EQ(view.appendedVillages, QStringList{QStringLiteral("东庄")});
}

TEST_F(VillageCommands, RegisterDoesNothingWhenCancelledOrEmpty)
{
    // The cancelled answer still carries a name, so the flag alone has to stop the command; the
    // second answer is accepted but empty.
    f.prompts.expectInput(kRegisterVillagePrompt, kRegisterVillageTitle, {false, QStringLiteral("东庄")})
        .expectInput(kRegisterVillagePrompt, kRegisterVillageTitle, {true, QString()});
    registerVillageCommand(f.session, view);
    registerVillageCommand(f.session, view);
    // No village was registered beforehand, so a missing file proves that neither call wrote.
    EXPECT_FALSE(QFile::exists(f.file(files::kVillages)));
    EXPECT_TRUE(view.appendedVillages.isEmpty());
}

TEST_F(VillageCommands, RegisterRefusesARegisteredOrUnwritableName)
{
    f.registerVillages({QStringLiteral("东庄")});
    const QByteArray before = registryBytes();
    f.prompts.expectInput(kRegisterVillagePrompt, kRegisterVillageTitle, {true, QStringLiteral("东庄")})
        .expectMessage(QStringLiteral("您输入的东庄村名已经注册过了，不用重复注册"))
        .expectInput(kRegisterVillagePrompt, kRegisterVillageTitle, {true, QStringLiteral("东庄[一组]")})
        .expectMessage(QStringLiteral("村名中不能有方括号“[ ]”、等号“=”或换行，不能以分号“;”或井号“#”开头，"
                                      "前后也不能有空格或引号，请换一个写法再注册"));
    registerVillageCommand(f.session, view);
    registerVillageCommand(f.session, view);
    EXPECT_EQ(registryBytes(), before);
    EXPECT_TRUE(view.appendedVillages.isEmpty());
}

TEST_F(VillageCommands, UnregisterRemovesAVillageWithoutSubscribers)
{
    f.registerVillages({QStringLiteral("东庄"), QStringLiteral("西庄")});
    // Set by hand to match the two registered villages; each removal lowers it, from 2 to 0 by the
    // end.
    view.topLevelCount = 2;
    view.selection = {true, false, false, QStringLiteral("东庄")};
    unregisterVillageCommand(f.session, view);
    EXPECT_EQ(f.villages(), QStringList{QStringLiteral("西庄")});
    EXPECT_EQ(view.removedNodes, 1);

    // The only village left: the file keeps no section.
    view.selection = {true, false, false, QStringLiteral("西庄")};
    // The selection had to be given again because the fake clears it whenever a node is removed.
    unregisterVillageCommand(f.session, view);
    EXPECT_TRUE(IniFile(f.files, f.file(files::kVillages)).sections()->isEmpty());
    EXPECT_EQ(view.topLevelCount, 0);
}

TEST_F(VillageCommands, UnregisterRefusalsLeaveRegistryAndTreeAlone)
{
    f.registerVillages({QStringLiteral("东庄")});
    const QByteArray before = registryBytes();
    // The first three cases are refused on the flags of the selection. The last has acceptable
    // flags but names a village the file lacks, so its refusal comes from the registry.
    struct Case {
        TreeSelection selection;
        QString message;
    } cases[] = {
        {{false, false, false, {}}, QStringLiteral("请先在左边的村名树中选定要注销的村名")},
        {{true, true, false, QStringLiteral("李明")}, kHasSubscribers},
        {{true, false, true, QStringLiteral("东庄")}, kHasSubscribers},
        {{true, false, false, QStringLiteral("北关")},
         QStringLiteral("村名登记中没有“北关”（登记文件可能已被改动），村名未注销")},
    };
    for (const Case &c : cases) {
        view.selection = c.selection;
        f.prompts.expectMessage(c.message);
        unregisterVillageCommand(f.session, view);
    }
    // One comparison after the loop covers all four cases, since nothing restores the file between
    // them.
    EXPECT_EQ(registryBytes(), before);
    EXPECT_EQ(view.removedNodes, 0);
}
