// The general ledger through the main window: the totals in the detail box in the
// summary layout, 本村合计 by the tree's node, and the 明细 buttons opening their lists.

#include "mainwindow/ui/browsingdisplay.h"
#include "mainwindow/ui/mainwindowfixture.h"
#include "printing/ui/ledgertablewindow.h"
#include "printing/ui/pdftools.h"
#include "printing/ui/printgridview.h"
#include "reports/ledger.h"
#include "support/money.h"
#include "support/ui/nextmodal.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeView>

namespace vendrel::test {
namespace {

// Sets up an office of three households in two villages, with amounts chosen so that the office
// and each village have different totals. The window is opened but not shown, so a test that needs
// it on screen calls show() itself.
class LedgerCommands : public MainWindowFixture {
protected:
    void SetUp() override
    {
        writeVillages(dir.path(), {QStringLiteral("东庄"), QStringLiteral("西庄")});
        // Records count from 2: 李明 is 2, 张李氏 is 3 and 王五 is 4. 东庄 holds records 2 and 4, 西庄 only
        // record 3.
        writeSubscribers(dir.path(), {{QStringLiteral("李明"), QStringLiteral("东庄1号"), QStringLiteral("0012")},
                                      {QStringLiteral("张李氏"), QStringLiteral("西庄2号"), QStringLiteral("0013")},
                                      {QStringLiteral("王五"), QStringLiteral("东庄3号"), QStringLiteral("0014")}});
        window = openWindow();
        window->resize(900, 600);
        RecordDb &db = window->office().subscribers();
        const double arrears[] = {30.5, 20, 0};
        // The year totals become 24, 36 and 48, so the office has 108, 东庄 24 + 48 = 72 and 西庄 36.
        for (int r = 2; r <= 4; ++r) {
            ASSERT_TRUE(db.go(r));
            ASSERT_TRUE(db.modify({{sub::Arrears, arrears[r - 2]}, {sub::YearTotal, 12.0 * r}}).isOk());
        }
        // Only record 3 has an install fee and the 报停 remark, so those figures appear for the
        // office and 西庄 and are zero for 东庄.
        ASSERT_TRUE(db.go(3));
        ASSERT_TRUE(db.modify({{sub::Remarks, QStringLiteral("报停")}, {sub::InstallFee, 100.0}}).isOk());
        // Makes record 3 the household on display, which the first test expects to find unchanged
        // after the totals.
        window->browsing().showRecord(3);
    }

    void trigger(const char *action) { child<QAction>(*window, action)->trigger(); }

    QString detail() const
    {
        // The text box gives line ends as \n, while ledgerText is compared with \r\n.
        return window->browsing().detailBox()->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }

    bool buttonsShown(std::initializer_list<int> numbers) const
    {
        // isHidden() tells whether the button itself is hidden, so this also works in tests that
        // never show the window.
        for (int n : numbers)
            if (window->browsing().ledgerDetailButton(n)->isHidden())
                return false;
        return true;
    }

    // Selects the tree item with text under parent (the top level when invalid).
    void selectTreeItem(const QString &text, const QModelIndex &parent = {})
    {
        auto *tree = child<QTreeView>(*window, "villageTree");
        // The match looks only among the direct children of parent, so a household is found only
        // when its village is passed.
        const QModelIndexList found =
            tree->model()->match(tree->model()->index(0, 0, parent), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        tree->setCurrentIndex(found.first());
    }
    QModelIndex village(const QString &name)
    {
        auto *tree = child<QTreeView>(*window, "villageTree");
        // An unknown village gives an invalid index, which selectTreeItem takes as the top level.
        return tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly).value(0);
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(LedgerCommands, OfficeTotalsInTheSummaryLayoutWithTheDetailButtons)
{
    window->show();
    trigger("actGeneralLedger");
    // Arrears are 30.5 + 20 = 50.5, and the 3 beside them includes 王五, who owes nothing. The last
    // argument of ledgerText is false for the office and true for a village.
    EXPECT_EQ(detail(), ledgerText(LedgerTotals{yuan(50.5), 3, yuan(100), 1, yuan(108), 3, 1}, false));
    EXPECT_TRUE(buttonsShown({1, 2, 3, 4}));
    EXPECT_TRUE(child<QComboBox>(*window, "nameChooser")->isHidden());
    EXPECT_TRUE(child<QPushButton>(*window, "nextButton")->isHidden());
    EXPECT_FALSE(child<QTreeView>(*window, "villageTree")->isHidden());
    EXPECT_EQ(window->office().currentRecord(), 3) << "the scan leaves the household shown";
    saveForALook(*window, QStringLiteral("ledger.png"));

    // Showing a subscriber hides the buttons again.
    window->browsing().showRecord(2);
    // Each button is asked about alone, because buttonsShown({1, 2, 3, 4}) is already false when a
    // single one is hidden.
    EXPECT_FALSE(buttonsShown({1}) || buttonsShown({2}) || buttonsShown({3}) || buttonsShown({4}));
}

TEST_F(LedgerCommands, VillageTotalTakesTheVillageOfTheSelectedNode)
{
    struct Case {
        const char *node;
        const char *under; // the village the node sits under, or null for a village node
        LedgerTotals totals;
    };
    // A household node stands for its whole village: 王五 owes 0, yet selecting him gives the 30.5
    // of 东庄.
    const Case cases[] = {
        {"东庄", nullptr, LedgerTotals{yuan(30.5), 2, yuan(0), 0, yuan(72), 2, 0}},
        {"张李氏", "西庄", LedgerTotals{yuan(20), 1, yuan(100), 1, yuan(36), 1, 1}},
        {"王五", "东庄", LedgerTotals{yuan(30.5), 2, yuan(0), 0, yuan(72), 2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        if (c.under)
            selectTreeItem(QString::fromUtf8(c.node), village(QString::fromUtf8(c.under)));
        else
            selectTreeItem(QString::fromUtf8(c.node));
        trigger("popVillageTotal");
        EXPECT_EQ(detail(), ledgerText(c.totals, true));
        EXPECT_TRUE(buttonsShown({1, 2, 3, 4}));
    }
    // The office again afterwards; and from the pop-up with no node selected.
    trigger("actGeneralLedger");
    EXPECT_EQ(detail(), ledgerText(LedgerTotals{yuan(50.5), 3, yuan(100), 1, yuan(108), 3, 1}, false));
    // With no current node there is no village to take, and the same command gives the office
    // totals.
    child<QTreeView>(*window, "villageTree")->selectionModel()->clearCurrentIndex();
    trigger("popVillageTotal");
    EXPECT_EQ(detail(), ledgerText(LedgerTotals{yuan(50.5), 3, yuan(100), 1, yuan(108), 3, 1}, false));
}

TEST_F(LedgerCommands, DetailButtonOpensItsListAndHidesItself)
{
    trigger("actGeneralLedger");
    // Lists 2 and 4 start with 张李氏, the one household with an install fee and 报停; lists 1 and 3
    // start with 李明, the first record.
    const char *const listed[] = {"李明", "张李氏", "李明", "张李氏"}; // first name of each list
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        QString shownList, firstName;
        bool feesOffered = false;
        // Has to be in place before the click, which opens the table as a modal window. What the
        // checks need is copied out while that window is open, and done(0) then closes it.
        NextModal close([&](QWidget *modal) {
            auto *table = qobject_cast<LedgerTableWindow *>(modal);
            if (!table)
                return;
            shownList = table->listPath();
            firstName = table->table()->grid().cellText(1, 1);
            feesOffered = table->findChild<QAction *>(QStringLiteral("householdColumns")) != nullptr;
            table->done(0);
        });
        window->browsing().ledgerDetailButton(n)->click();
        EXPECT_EQ(shownList, dir.file(files::ledgerList(n)));
        EXPECT_EQ(firstName, QString::fromUtf8(listed[n - 1]));
        EXPECT_TRUE(feesOffered) << "a list of households";
        EXPECT_TRUE(window->browsing().ledgerDetailButton(n)->isHidden());
        // A press hides only its own button, so the next one must still be there; button 4 has no
        // next.
        if (n < 4)
            EXPECT_FALSE(window->browsing().ledgerDetailButton(n + 1)->isHidden());
        EXPECT_TRUE(QFile::exists(dir.file(files::ledgerList(n)))) << "the lists stay until the run ends";
    }
}

} // namespace
} // namespace vendrel::test
