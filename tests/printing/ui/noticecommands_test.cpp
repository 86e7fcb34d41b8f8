// Collection notices through the main window: 一户, 多户 and "下 一 页" in the detail
// box, and 打印开始 printing them with every copy whole on one page.

#include "billing/suspension.h"
#include "billing/ui/paymentcommands.h"
#include "mainwindow/ui/browsingdisplay.h"
#include "mainwindow/ui/mainwindowfixture.h"
#include "printing/notices.h"
#include "printing/ui/pdftools.h"
#include "support/ui/nextmodal.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTextEdit>

namespace vendrel::test {
namespace {

// Drives the notice commands through a real main window over 45 households, enough for three pages
// of notices, and compares the detail box with texts computed directly from the same data and
// date.
class NoticeCommands : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The data files must be in place before openWindow(), which works on them.
        writeVillages(dir.path(), {QStringLiteral("东庄")});
        std::vector<Household> households;
        // Name and address carry the record number, so a text shows which record it came from:
        // record 7 is 户7 at 东庄7号.
        for (int r = 2; r <= 46; ++r) // records 2 .. 46
            households.push_back({QStringLiteral("户%1").arg(r), QStringLiteral("东庄%1号").arg(r), {}});
        writeSubscribers(dir.path(), households);
        window = openWindow();
        window->resize(900, 600);
        window->browsing().showRecord(5);
    }

    // Returns when the command is done. A command that opens a modal window therefore needs its
    // closer set up beforehand.
    void trigger(const char *action) { child<QAction>(*window, action)->trigger(); }
    QPushButton *nextPage() const { return window->browsing().nextPageButton(); }
    QString detail() const { return window->browsing().detailBox()->toPlainText(); }

    // The notices of page n as the detail box shows them.
    QString page(int n)
    {
        // Pages count from 0. Line ends are changed because the text box gives back plain line
        // feeds; a failed page is reported and compares as an empty text.
        Result<NoticeText> notices = noticesPage(window->office().subscribers(), n, clock.today());
        EXPECT_TRUE(notices.isOk());
        return notices ? notices->text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : QString();
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(NoticeCommands, ManyHouseholdsPageByPageUntilTheBoxIsEmpty)
{
    window->show();
    trigger("actNoticesMany");
    EXPECT_EQ(detail(), page(0));
    EXPECT_FALSE(nextPage()->isHidden());
    EXPECT_EQ(window->browsing().detailBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(child<QComboBox>(*window, "nameChooser")->isHidden());
    saveForALook(*window, QStringLiteral("notices.png"));

    // Pages 1 and 2 are the second and third; the click after them finds nothing more.
    for (int n : {1, 2}) {
        nextPage()->click();
        EXPECT_EQ(detail(), page(n)) << n;
    }
    nextPage()->click();
    EXPECT_TRUE(detail().isEmpty()) << "past the last page";
    EXPECT_FALSE(nextPage()->isHidden());

    // A second run starts over, and its next page is the second again.
    trigger("actNoticesMany");
    EXPECT_EQ(detail(), page(0));
    nextPage()->click();
    EXPECT_EQ(detail(), page(1));
    EXPECT_EQ(window->office().currentRecord(), 5) << "the scans leave the household shown";
}

TEST_F(NoticeCommands, EveryOtherWindowJobEndsThePaging)
{
    // Each command that starts a window job, with the prompt it shows first on
    // household 5 (neither suspended nor lacking anything).
    const struct {
        const char *action;
        QString prompt;
    } jobs[] = {
        {"actNewSubscriber", {}},      {"actModifySubscriber", {}}, {"actDeleteSubscriber", {}},
        {"actSearch", {}},             {"actCashPayment", {}},      {"actOneOffPayment", kOneOffPaymentNotice},
        {"actCollectionVisit", {}},    {"actSuspend", {}},          {"actReopen", kNotSuspended},
        {"actAbout", {}},              {"actJournal", {}},          {"actReversal", {}},
        {"actDayClosing", {}},
    };
    const auto closeWindow = [](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    };
    for (const auto &job : jobs) {
        SCOPED_TRACE(job.action);
        // The paging is started anew for each job, so each has to end it by itself.
        trigger("actNoticesMany");
        if (!job.prompt.isEmpty())
            prompts.expectMessage(job.prompt);
        {
            // Must exist before the trigger, which does not return until the job's window is
            // closed.
            const NextModal close(closeWindow);
            trigger(job.action);
        }
        // Checked inside the loop, so a prompt that did not come is reported with the job it
        // belongs to.
        prompts.verify();
        // If the paging were still running, this click would show page 1. The second click shows
        // that the box stays empty.
        nextPage()->click();
        EXPECT_TRUE(detail().isEmpty());
        nextPage()->click();
        EXPECT_TRUE(detail().isEmpty()) << "only 多户 starts the paging again";
    }

    // The ledger's 明细 buttons start the table window's job as well; the ledger
    // itself leaves the paging running.
    trigger("actNoticesMany");
    trigger("actGeneralLedger");
    {
        const NextModal close(closeWindow);
        window->browsing().ledgerDetailButton(1)->click();
    }
    nextPage()->click();
    EXPECT_TRUE(detail().isEmpty());

    trigger("actNoticesMany");
    nextPage()->click();
    EXPECT_EQ(detail(), page(1)) << "a new run pages from its start";
}

TEST_F(NoticeCommands, OneHouseholdForTheCurrentSubscriber)
{
    // Starts the paging first, so that the hidden button below is the work of the single notice.
    trigger("actNoticesMany");
    window->browsing().showRecord(7);
    trigger("actNoticeOne");
    Result<NoticeText> expected = householdNotices(window->office().atCurrent(), clock.today());
    ASSERT_TRUE(expected.isOk());
    EXPECT_EQ(detail(), expected->text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The expected text comes from the same current record, so the name is checked too: it must be
    // household 7, not the 5 that SetUp showed.
    EXPECT_TRUE(detail().contains(QStringLiteral("户7同志：")));
    EXPECT_TRUE(nextPage()->isHidden());
    EXPECT_EQ(window->browsing().detailBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(NoticeCommands, PrintingKeepsEveryCopyWholeOnItsPage)
{
    trigger("actNoticesMany");
    // The name follows from the fixture's clock, which stands at 9:30:00 on 5 January 2009.
    const QString pdf = dir.file(QStringLiteral("打印输出/20090105-093000.pdf"));
    // Announced before printing, because the message comes up while the command runs.
    prompts.expectMessage(QStringLiteral("没有找到打印机，打印内容已保存为文件：\n") + QDir::toNativeSeparators(pdf),
                          PromptIcon::Information);
    trigger("actStartPrinting");
    const int pages = pdfPageCount(pdf);
    // On a single page no copy could be cut, so the checks below need at least two.
    ASSERT_GT(pages, 1);
    int titles = 0;
    for (int p = 1; p <= pages; ++p) {
        const QString text = pdfPageText(pdf, p);
        // Title, request and seal line occur once in a copy, so equal counts on a page mean whole
        // copies. One cut by the page end would leave, say, 5 titles but 4 seals.
        const int onPage = int(text.count(QStringLiteral("催收通知")));
        EXPECT_GT(onPage, 0) << "page " << p;
        EXPECT_EQ(text.count(QStringLiteral("（公章）")), onPage) << "page " << p << " ends inside a copy";
        EXPECT_EQ(text.count(QStringLiteral("请接到通知后速来办理缴费手续")), onPage) << "page " << p;
        titles += onPage;
    }
    // The sum over the pages shows that no copy was lost or printed twice: 19 households with two
    // copies each.
    EXPECT_EQ(titles, 38);
    pdfForALook(pdf, QStringLiteral("notices-printed"));
    nextPage()->click();
    EXPECT_EQ(detail(), page(1)) << "printing the page leaves the paging running";
}

TEST_F(NoticeCommands, AnEditedNoticePrintsAsTyped)
{
    trigger("actNoticeOne");
    // Two starts for one household, one for each copy; they mark the blocks that printing keeps
    // whole.
    EXPECT_EQ(window->shownContent().blockStarts.size(), 2);
    window->browsing().detailBox()->append(QStringLiteral("补充"));
    // After typing, the known starts no longer fit the text, so none are handed on, while the text
    // includes the addition. The test looks at what printing would receive and prints nothing
    // itself.
    const ShownContent shown = window->shownContent();
    EXPECT_TRUE(shown.blockStarts.isEmpty());
    EXPECT_TRUE(shown.detailText.endsWith(QStringLiteral("补充")));
}

} // namespace
} // namespace vendrel::test
