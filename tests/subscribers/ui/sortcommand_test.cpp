/*
 * Checks the command that permanently reorders the database by address: declining, accepting and a
 * failing sort. Each test scripts the operator's answers first, runs the command, then reads the
 * names back in record order and looks at the refreshes recorded by the view. Only a completed
 * sort may change the order or refresh the main window.
 */
#include "subscribers/ui/subscribercommands.h"

#include "subscribers/addresssort.h"
#include "subscribers/subscriberfixture.h"
#include "support/fakemainview.h"

#include <QDir>
#include <QFile>

using namespace vendrel;

namespace {

const QString kQuestion = QStringLiteral("确认后本数据库将按用户地址排列且不可逆转,原来的顺序不复存在,要继续吗?");

class SortCommand : public ::testing::Test {
protected:
    // The households take records 2 to 4, after the nameless record 1. The office's kept record
    // and the database's position are separate, so both are set to 3.
    void SetUp() override
    {
        f.addHouseholds({{QStringLiteral("甲"), QStringLiteral("西庄")},
                         {QStringLiteral("乙"), QStringLiteral("东庄")},
                         {QStringLiteral("丙"), QStringLiteral("北关")}});
        f.office->setCurrentRecord(3);
        f.db().go(3);
    }
    test::SubscriberFixture f;
    test::FakeMainView view{*f.office};
};

} // namespace

TEST_F(SortCommand, NoChangesNothing)
{
    // Comparing the whole file byte for byte also catches a rewrite that leaves the names in the
    // same order.
    const QByteArray before = f.files.readAll(f.file(files::kSubscribers));
    f.prompts.expectQuestion(kQuestion, false);
    sortByAddressCommand(f.services, *f.office, view);
    EXPECT_EQ(f.files.readAll(f.file(files::kSubscribers)), before);
    EXPECT_EQ(f.column(sub::Name), (QStringList{QString(), QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    EXPECT_TRUE(view.refreshes.empty());
    EXPECT_FALSE(QFile::exists(f.file(files::kSortScratch)));
}

TEST_F(SortCommand, YesSortsAndRefreshesWithANewTree)
{
    f.prompts.expectQuestion(kQuestion, true);
    sortByAddressCommand(f.services, *f.office, view);
    // The address order is 北关, 东庄, 西庄, the reverse of the order of entry, while the nameless
    // record stays first.
    EXPECT_EQ(f.column(sub::Name), (QStringList{QString(), QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("甲")}));
    ASSERT_EQ(view.refreshes.size(), 1u);
    // Record 3 holds 乙 both before and after this sort.
    EXPECT_EQ(view.refreshes[0].currentRecord, 3);
}

TEST_F(SortCommand, AFailedSortSaysSoAndChangesNothing)
{
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(files::kSortScratch)); // a folder where the copy should go
    // Calling the sort directly against the blocked path yields the error text that the command
    // must show in its message.
    const Status refusal = writeSortedByAddress(f.db(), f.file(files::kSortScratch));
    ASSERT_FALSE(refusal.isOk());
    f.prompts.expectQuestion(kQuestion, true)
        .expectMessage(QStringLiteral("按址排列没有完成，数据库保持原来的顺序(%1)").arg(refusal.message()));
    sortByAddressCommand(f.services, *f.office, view);
    EXPECT_EQ(f.column(sub::Name), (QStringList{QString(), QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    EXPECT_TRUE(view.refreshes.empty());
}
