/*
 * Checks the command that rewrites the subscriber database in address order, from its confirmation
 * question to the refresh of the main view. The tests queue the answer to the question, call
 * sortByAddressCommand, and compare the names or the raw file bytes with what was there before.
 * Declining, failing and cancelling must each leave the old order, cause no refresh and, where the
 * command itself could have made one, leave no scratch file. The last test builds a database large
 * enough for the progress window to appear.
 */
#include "subscribers/ui/subscribercommands.h"

#include "printing/ui/pdftools.h"
#include "subscribers/addresssort.h"
#include "subscribers/subscriberfixture.h"
#include "support/fakemainview.h"
#include "support/ui/nextmodal.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>

using namespace vendrel;

namespace {

const QString kQuestion = QStringLiteral("确认后本数据库将按用户地址排列且不可逆转,原来的顺序不复存在,要继续吗?");

class SortCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.addHouseholds({{QStringLiteral("甲"), QStringLiteral("西庄")},
                         {QStringLiteral("乙"), QStringLiteral("东庄")},
                         {QStringLiteral("丙"), QStringLiteral("北关")}});
        // The office's current record and the database's own position are separate state, so both
        // are put on 乙, record 3.
        f.office->setCurrentRecord(3);
        f.db().go(3);
    }
    test::SubscriberFixture f;
    test::FakeMainView view{*f.office};
};

} // namespace

TEST_F(SortCommand, NoChangesNothing)
{
    // Comparing the whole file catches any write, even one that would leave the names in the same
    // order.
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
    // The expected order 北关, 东庄, 西庄 is the exact reverse of the order in which the households were
    // added, so an untouched database cannot pass.
    EXPECT_EQ(f.column(sub::Name), (QStringList{QString(), QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("甲")}));
    ASSERT_EQ(view.refreshes.size(), 1u);
    EXPECT_EQ(view.refreshes[0].currentRecord, 3);
}

TEST_F(SortCommand, AFailedSortSaysSoAndChangesNothing)
{
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(files::kSortScratch)); // a folder where the copy should go
    // Calling the sort directly first yields the refusal's text, which the expected message then
    // embeds instead of a fixed wording. The folder stays in place, so the command meets the same
    // obstacle.
    const Status refusal = writeSortedByAddress(f.db(), f.file(files::kSortScratch));
    ASSERT_FALSE(refusal.isOk());
    f.prompts.expectQuestion(kQuestion, true)
        .expectMessage(QStringLiteral("按址排列没有完成，数据库保持原来的顺序(%1)").arg(refusal.message()));
    sortByAddressCommand(f.services, *f.office, view);
    EXPECT_EQ(f.column(sub::Name), (QStringList{QString(), QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    EXPECT_TRUE(view.refreshes.empty());
}

// The progress window shows once the work lasts half a second: a sort of 800,000
// households with their payment logs does, and its 取消 stops it in the middle.
TEST(SortCommandProgress, ShowsTheRolloversProgressWindowWhoseCancelChangesNothing)
{
    constexpr int kHouseholds = 25000;
    test::SubscriberFixture f;
    test::FakeMainView view{*f.office};
    // One transaction spans the 25,000 adds, so they are committed together at the end.
    ASSERT_TRUE(f.db().beginTransaction().isOk());
    // The house numbers fall from 25000 to 1 as i rises, so the records are not added in ascending
    // order of number.
    for (int i = 0; i < kHouseholds; ++i)
        ASSERT_TRUE(f.db().add({{sub::Name, QStringLiteral("户%1").arg(i)},
                                {sub::Address, QStringLiteral("东庄%1号").arg(kHouseholds - i)},
                                {sub::PaymentLog, QStringLiteral("\r\n    2009年1月5日该户缴费:30元")}})
                        .isOk());
    ASSERT_TRUE(f.db().commit().isOk());
    // Then 32 times as many, doubled inside SQLite.
    const QString copy = f.file(QStringLiteral("copy.kvf"));
    // Five doublings take 25,000 households to 800,000. The filter leaves out the blank record 1,
    // which would otherwise be appended again on each pass. The opened copy is released at the end
    // of a pass, before copyTo writes to the same path again.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(f.db().copyTo(copy, f.db().created(), [](const RecordDb &db) { return db.recNo() > 1; }).isOk());
        auto more = RecordDb::open(copy, ShareMode::Exclusive, OpenCheck::Header);
        ASSERT_TRUE(more.isOk());
        ASSERT_TRUE(f.db().appendFrom(**more).isOk());
    }
    ASSERT_TRUE(RecordDb::removeFiles(copy));
    const QString main = f.file(files::kSubscribers);
    // The database consists of a main file and a memo file beside it, so both are read for the
    // comparison.
    const auto pair = [&] { return f.files.readAll(main) + f.files.readAll(RecordDb::memoPathFor(main)); };
    const QByteArray before = pair();

    bool cancelled = false;
    test::NextModal cancel([&](QWidget *modal) {
        auto *progress = qobject_cast<QProgressDialog *>(modal);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->objectName(), QStringLiteral("sortProgress"));
        EXPECT_EQ(progress->labelText(), QStringLiteral("正在按址排列..."));
        const auto *button = progress->findChild<QPushButton *>();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("取消"));
        // A value strictly between 0 and the maximum shows that the cancel lands in the middle of
        // the work, not before or after it.
        EXPECT_GT(progress->value(), 0);
        EXPECT_LT(progress->value(), progress->maximum());
        test::saveForALook(*progress, QStringLiteral("sort-progress.png"));
        progress->cancel();
        // Set last, so it stays false if the window did not appear or an ASSERT above ended the
        // lambda early.
        cancelled = true;
    });
    f.prompts.expectQuestion(kQuestion, true)
        .expectMessage(QStringLiteral("按址排列没有完成，数据库保持原来的顺序(已取消)"));
    sortByAddressCommand(f.services, *f.office, view);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(pair(), before);
    EXPECT_TRUE(view.refreshes.empty());
    EXPECT_FALSE(QFile::exists(f.file(files::kSortScratch)));
    EXPECT_FALSE(QFile::exists(RecordDb::memoPathFor(f.file(files::kSortScratch))));
}
