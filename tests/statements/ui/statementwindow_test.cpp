// 导入对账单's window: a merchant bill read and matched, an unmatched row paired
// by hand after a search, the rest kept and exported, the matched rows posted;
// a refused file shows its rows and posts nothing. Rendered for a look.
#include "statements/ui/statementwindow.h"
#include "printing/ui/pdftools.h"

#include "statements/statementfixtures.h"
#include "statements/ui/bankmappingdialog.h"
#include "statements/ui/statementcommands.h"
#include "subscribers/subscriberfixture.h"
#include "support/fakemainview.h"
#include "support/ui/nextmodal.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Drives the import window and the bank columns dialog as an operator would, by finding child
// widgets by object name, clicking them and reading the table cells back. Each test starts from
// the same two households and a WeChat merchant bill on disk. A window opens the bill, sorts its
// rows into a plan, and posting changes the household records that the test then reads through the
// fixture. Tests may overwrite the bill file, but must do so before the openFile call meant to see
// it. Expected prompts are queued before the click that raises them.
class StatementWindowTest : public ::testing::Test {
protected:
    // Record numbers, in the order the constructor adds the two households; go() and record() take
    // them, so adding a household ahead of these shifts both.
    static constexpr int kZhang = 2, kLi = 3;

    // The clock is fixed so that results don't depend on the day of the run. The 30 yuan set here
    // equals the bill's first payment, which the matched table shows as 1 month.
    StatementWindowTest() : f(officeSettings(Money::fromYuan(30)), QDateTime(kStatementToday, QTime(9, 0)))
    {
        f.addHouseholds({{QStringLiteral("张三"), QStringLiteral("东庄一组3号"), QStringLiteral("001")},
                         {QStringLiteral("李四"), QStringLiteral("南村五组"), QStringLiteral("002")}});
        for (int r : {kZhang, kLi}) {
            // modify() writes to the current record, so go() must come first.
            f.db().go(r);
            // EXPECT, because googletest's ASSERT macros return from the function and can't be
            // used in a constructor.
            EXPECT_TRUE(f.db().modify({{sub::PaidUntil, QDateTime(QDate(2026, 12, 10), QTime())}}).isOk());
        }
        EXPECT_TRUE(f.files.writeAll(bill, wechatMerchantBill().toUtf8()));
    }

    // Both the type and the object name must fit, at any depth below the window. A miss is
    // recorded as a failure with the name, and null is returned.
    template <typename T>
    T *find(QWidget &window, const char *name)
    {
        T *child = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString cell(QWidget &window, const char *table, int row, int column)
    {
        // item() is null for a cell that was never filled or is out of range; an empty text then
        // fails the comparison with a readable message.
        const QTableWidgetItem *item = find<QTableWidget>(window, table)->item(row, column);
        return item ? item->text() : QString();
    }
    void render(QWidget &window, const QString &name)
    {
        window.show();
        test::saveForALook(window, name);
    }

    // Must stay declared before bill, whose initializer calls f.file(); members are built in
    // declaration order.
    SubscriberFixture f;
    const QString bill = f.file(QStringLiteral("微信账单.csv"));
};

} // namespace

TEST_F(StatementWindowTest, MatchesPairsByHandKeepsTheRestAndPosts)
{
    StatementWindow window(f.services, *f.office);
    ASSERT_TRUE(window.openFile(bill));
    EXPECT_EQ(find<QLabel>(window, "summaryLabel")->text(),
              QStringLiteral("微信支付交易账单（微信）：缴费2笔。将入账1笔共30元；未匹配1笔共45.5元；已入账0笔"));
    EXPECT_EQ(cell(window, "matchedTable", 0, 5), QStringLiteral("张三"));
    EXPECT_EQ(cell(window, "matchedTable", 0, 8), QStringLiteral("1")); // months
    EXPECT_EQ(cell(window, "matchedTable", 0, 9), QStringLiteral("用户编号"));
    // The row carries 李四's name but 西村二组, while his household is at 南村五组; it stays unmatched until
    // paired by hand below.
    EXPECT_EQ(cell(window, "unmatchedTable", 0, 5), QStringLiteral("有线电视收视费 李四 西村二组"));
    EXPECT_EQ(find<QTableWidget>(window, "apartTable")->rowCount(), 3); // the refund and the summary lines
    EXPECT_EQ(find<QTabWidget>(window, "statementTabs")->tabText(1), QStringLiteral("未匹配 1"));
    render(window, QStringLiteral("statement-window.png"));

    // Kept for later and exported in the same form.
    const QString exported = f.file(QStringLiteral("未匹配.csv"));
    // Has to run before the pairing, while the row is still unmatched. The kept file written here
    // is compared byte for byte with the export.
    ASSERT_TRUE(window.keepUnmatched().isOk());
    ASSERT_TRUE(window.exportUnmatched(exported).isOk());
    EXPECT_EQ(f.files.readAll(exported), f.files.readAll(f.file(kKeptRowsFile)));

    // The operator finds 李四 and pairs the row with him.
    find<QTabWidget>(window, "statementTabs")->setCurrentIndex(1);
    find<QLineEdit>(window, "searchBox")->setText(QStringLiteral("南村"));
    find<QPushButton>(window, "findButton")->click();
    auto *found = find<QTableWidget>(window, "foundTable");
    ASSERT_EQ(found->rowCount(), 1);
    // Pairing takes one row from each table, so both selections must be made before pairButton is
    // clicked.
    found->selectRow(0);
    find<QTableWidget>(window, "unmatchedTable")->selectRow(0);
    render(window, QStringLiteral("statement-window-unmatched.png"));
    find<QPushButton>(window, "pairButton")->click();
    // One row matched by number plus the one paired by hand; the latter lands in row 1 of the
    // matched table.
    EXPECT_EQ(window.plan().count(ImportState::ToPost), 2);
    EXPECT_EQ(cell(window, "matchedTable", 1, 9), QStringLiteral("手工"));

    // 30 + 45.5 = 75.5 yuan. The true answers the question with yes, and the message follows once
    // the posting is done.
    f.prompts.expectQuestion(QStringLiteral("将2笔微信缴费共75.5元记入各户账上，确定吗？"), true);
    f.prompts.expectMessage(QStringLiteral("已入账2笔，共75.5元"));
    find<QPushButton>(window, "postButton")->click();
    EXPECT_TRUE(window.posted());
    EXPECT_EQ(window.plan().count(ImportState::Booked), 2);
    EXPECT_TRUE(cell(window, "bookedTable", 1, 6).contains(QStringLiteral("李四"))) << cell(window, "bookedTable", 1, 6).toStdString();
    EXPECT_FALSE(find<QPushButton>(window, "postButton")->isEnabled());
    // In fen: 45.5 yuan is 4550, and negative arrears are credit, so the whole payment stands to
    // his account.
    EXPECT_EQ(f.record(kLi).arrears.fen(), -4550);
    // The kept row is booked now: no longer waiting.
    EXPECT_TRUE(loadKeptRows(f.files, f.file(kKeptRowsFile))->empty());
}

TEST_F(StatementWindowTest, ARefusedFileShowsItsRowsAndPostsNothing)
{
    // A third decimal makes the amount unreadable as fen; the bill's other row is left as it was.
    ASSERT_TRUE(f.files.writeAll(bill, wechatMerchantBill().replace(QStringLiteral("`30.00,`0.00"), QStringLiteral("`30.001,`0.00")).toUtf8()));
    StatementWindow window(f.services, *f.office);
    // True even so: the layout was recognised and there is something to show. An unknown layout
    // gives false, as below.
    EXPECT_TRUE(window.openFile(bill));
    EXPECT_EQ(find<QTabWidget>(window, "statementTabs")->currentIndex(), 4);
    EXPECT_EQ(cell(window, "refusedTable", 0, 0), QStringLiteral("2"));
    EXPECT_TRUE(cell(window, "refusedTable", 0, 1).contains(QStringLiteral("多于两位小数")));
    EXPECT_FALSE(find<QPushButton>(window, "postButton")->isEnabled());
    // One refused row empties the whole plan, so the good 45.5 yuan row isn't posted either.
    EXPECT_TRUE(window.plan().rows.empty());
    render(window, QStringLiteral("statement-window-refused.png"));

    // A bank file without its columns set is no known layout until the operator names them.
    ASSERT_TRUE(f.files.writeAll(bill, bankStatement().toUtf8()));
    EXPECT_FALSE(window.openFile(bill));
    EXPECT_TRUE(find<QPushButton>(window, "bankColumnsButton")->isEnabled());
    ASSERT_TRUE(saveBankMapping(f.files, f.file(kBankMappingsFile), bankMapping()).isOk());
    // The same window takes up the mapping saved after it was built; no new window is needed.
    EXPECT_TRUE(window.openFile(bill));
    EXPECT_EQ(window.statement().layoutName, QStringLiteral("工商银行"));
}

TEST_F(StatementWindowTest, TheCommandRefreshesTheDisplayOnlyAfterAPosting)
{
    FakeMainView view(*f.office);
    {
        // Set up before the command, which returns only when its window has closed; the callback
        // therefore has to click closeButton itself.
        NextModal close([](QWidget *modal) {
            ASSERT_NE(qobject_cast<StatementWindow *>(modal), nullptr);
            modal->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        });
        importStatementCommand(f.services, *f.office, view);
    }
    EXPECT_TRUE(view.refreshes.empty());
    {
        // Nothing is paired by hand in this run, so only the 30 yuan row is posted.
        f.prompts.expectQuestion(QStringLiteral("将1笔微信缴费共30元记入各户账上，确定吗？"), true);
        f.prompts.expectMessage(QStringLiteral("已入账1笔，共30元"));
        NextModal post([&](QWidget *modal) {
            auto *window = qobject_cast<StatementWindow *>(modal);
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(window->openFile(bill));
            window->findChild<QPushButton *>(QStringLiteral("postButton"))->click();
            window->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        });
        importStatementCommand(f.services, *f.office, view);
    }
    // Counts both runs: the first, closed without posting, added none.
    EXPECT_EQ(view.refreshes.size(), 1u);
}

TEST_F(StatementWindowTest, TheBankColumnsDialogStartsFromTheGuessedColumns)
{
    const QStringList header{QStringLiteral("交易日期"), QStringLiteral("摘要"), QStringLiteral("借方发生额"),
                             QStringLiteral("贷方发生额"), QStringLiteral("余额"), QStringLiteral("对方户名"),
                             QStringLiteral("交易流水号")};
    BankMapping guess = guessBankMapping(header);
    EXPECT_EQ(guess.credit, QStringLiteral("贷方发生额")); // money in, named from the bank's side
    EXPECT_EQ(guess.reference, QStringLiteral("交易流水号"));
    guess.name = QStringLiteral("信用社");
    BankMappingDialog dialog(header, guess);
    EXPECT_EQ(find<QComboBox>(dialog, "creditColumnBox")->currentText(), QStringLiteral("贷方发生额"));
    // The header has no time column, so the box stays on its first entry.
    EXPECT_EQ(find<QComboBox>(dialog, "timeColumnBox")->currentIndex(), 0);
    find<QComboBox>(dialog, "remarkColumnBox")->setCurrentText(QStringLiteral("摘要"));
    // Members not named here are compared at their defaults, so a column the dialog filled in
    // unasked would fail this.
    EXPECT_EQ(dialog.mapping(), (BankMapping{.name = QStringLiteral("信用社"),
                                             .date = QStringLiteral("交易日期"),
                                             .credit = QStringLiteral("贷方发生额"),
                                             .reference = QStringLiteral("交易流水号"),
                                             .payer = QStringLiteral("对方户名"),
                                             .remark = QStringLiteral("摘要")}));
    render(dialog, QStringLiteral("bank-columns.png"));
}
