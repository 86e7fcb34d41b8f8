// 账务日志, 冲正 and 日结 as the staff meet them: the entries shown, a reversal
// made from the window with its slip, the day's totals and the closing recorded.
#include "billing/dayclosing.h"
#include "billing/paymentfixture.h"
#include "billing/paymentposting.h"
#include "billing/reversal.h"
#include "billing/ui/bookscommands.h"
#include "billing/ui/dayclosingwindow.h"
#include "billing/ui/journalwindow.h"
#include "printing/printgrid.h"
#include "printing/ui/pdftools.h"
#include "support/fakemainview.h"
#include "support/money.h"
#include "support/ui/nextmodal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace vendrel;
using test::PaymentFixture;

namespace {

const QString kAdmin = QStringLiteral("管理员");

// Both payments are posted before each test, so the journal starts with entry 1 (张三, 30 yuan cash)
// and entry 2 (李四, 100.5 yuan annual). The totals below rest on these: 30 + 100.5 = 130.5.
class BooksWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        pay(PaymentFixture::kZhang, PaymentKind::Cash, QStringLiteral("30"));
        pay(PaymentFixture::kLi, PaymentKind::Annual, QStringLiteral("100.5"));
    }
    // Posts straight through takePayment, without a window, and leaves the paid household current.
    // The ASSERT ends this helper alone; a failed posting is recorded but the caller goes on.
    void pay(int record, PaymentKind kind, const QString &amount)
    {
        f.office->setCurrentRecord(record);
        ASSERT_TRUE(takePayment(f.current(), f.desk(), kind, amount).isOk());
    }
    // Finds a control by its object name. findChild gives null for a name that is not there, and
    // the callers use the result without a check, so renaming a control means changing these
    // strings too.
    template <typename T>
    static T *child(QWidget &parent, const char *name)
    {
        return parent.findChild<T *>(QLatin1String(name));
    }

    // Declared before view, which is built from f.office; members are constructed in this order
    // and destroyed in reverse.
    PaymentFixture f{kAdmin};
    test::FakeMainView view{*f.office};
};

} // namespace

TEST_F(BooksWindows, TheJournalShowsTheDayAndReversesTheSelectedPayment)
{
    JournalWindow window(f.services, *f.office, view, JournalWindow::View::Day);
    QTableWidget *table = window.table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("现金缴费"));
    EXPECT_EQ(table->item(1, 4)->text(), QStringLiteral("李四"));
    EXPECT_EQ(table->item(1, 6)->text(), QStringLiteral("100.5"));
    EXPECT_EQ(table->item(1, 7)->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLabel>(window, "summary")->text(), QStringLiteral("共2条，收付合计130.5元"));
    QPushButton *reverse = child<QPushButton>(window, "reverseButton");
    EXPECT_FALSE(reverse->isEnabled()); // nothing selected
    window.resize(1000, 420);
    test::saveForALook(window, QStringLiteral("journal-window.png"));

    // Row 0 is entry 1, since table rows count from zero and journal entries from one.
    table->selectRow(0);
    ASSERT_TRUE(reverse->isEnabled());
    // The prompts are queued before the click because click() runs the whole reversal before it
    // returns. The first one hands back the reason, the second answers yes to printing the slip.
    f.prompts.expectInput(QStringLiteral("冲正第1条：张三 现金缴费 30元。请输入冲正的原因："), QStringLiteral("冲正"),
                          {true, QStringLiteral("收错了户")});
    f.prompts.expectQuestion(QStringLiteral("已冲正第1条。张三的收视费现在缴至2009年3月10日，欠费25元。要打印冲正单吗?"),
                             true, QStringLiteral("冲正"));
    reverse->click();
    EXPECT_EQ(f.printer.grids, 1);
    const PrintGrid &slip = view.receiptGrid();
    EXPECT_EQ(slip.cellText(1, 1), QStringLiteral("冲正"));
    EXPECT_EQ(slip.cellText(2, 1), QStringLiteral("No.00000001"));
    EXPECT_EQ(slip.cellText(4, 2), QStringLiteral("负叁拾元整"));
    EXPECT_EQ(view.receiptGridShown, 1);
    // SetUp left 李四 current, so this shows that the reversal moved the office to the household it
    // changed.
    EXPECT_EQ(f.office->currentRecord(), PaymentFixture::kZhang);
    // The payment had taken 30 yuan off the arrears; reversing it puts them back, from -5 to 25.
    EXPECT_EQ(f.record(PaymentFixture::kZhang).arrears, yuan(25));
    ASSERT_EQ(table->rowCount(), 3); // the reversal is shown at once
    EXPECT_EQ(table->item(2, 3)->text(), QStringLiteral("冲正"));
    EXPECT_EQ(table->item(2, 6)->text(), QStringLiteral("-30"));

    // The entries go to the table window as a list.
    window.exportShown();
    EXPECT_EQ(view.tablesOpened, QStringList{files::kList});
    auto list = RecordDb::open(f.dir.file(files::kList));
    ASSERT_TRUE(list.isOk());
    EXPECT_EQ((*list)->recordCount(), 3);
}

TEST_F(BooksWindows, OperatorsMayViewButNotReverse)
{
    PaymentFixture operatorOffice; // 操作员1
    test::FakeMainView operatorView{*operatorOffice.office};
    JournalWindow window(operatorOffice.services, *operatorOffice.office, operatorView, JournalWindow::View::Day);
    EXPECT_FALSE(child<QPushButton>(window, "reverseButton")->isVisible());
    // The command refuses by itself too, so the rule does not rest on the window's button.
    operatorOffice.prompts.expectMessage(kReversalNotAllowed, PromptIcon::Warning);
    reversalCommand(operatorOffice.services, *operatorOffice.office, operatorView);
}

TEST_F(BooksWindows, TheHouseholdViewShowsTheCurrentHouseholdOnly)
{
    // 张三 now has two entries, 30 from SetUp and 10 here, and 李四 one. The window has to leave out
    // one of the three.
    pay(PaymentFixture::kZhang, PaymentKind::Cash, QStringLiteral("10"));
    f.office->setCurrentRecord(PaymentFixture::kZhang);
    JournalWindow window(f.services, *f.office, view, JournalWindow::View::Household);
    ASSERT_EQ(window.entries().size(), 2u);
    for (const JournalEntry &e : window.entries())
        EXPECT_EQ(e.userNumber, QStringLiteral("001"));
}

TEST_F(BooksWindows, TheDayClosingTotalsTheDayAndRecordsTheCountedCash)
{
    DayClosingWindow window(f.services, *f.office, view);
    EXPECT_EQ(window.report().expectedCash, yuan(130.5));
    EXPECT_EQ(window.report().receipts, 2);
    QLabel *totals = child<QLabel>(window, "totals");
    EXPECT_TRUE(totals->text().contains(QStringLiteral("现金缴费 1笔 30元"))) << totals->text().toStdString();
    EXPECT_TRUE(totals->text().contains(QStringLiteral("管理员 2笔 130.5元")));
    QLineEdit *counted = child<QLineEdit>(window, "countedCash");
    counted->setText(QStringLiteral("130"));
    // Counted less expected: 130 - 130.5 = -0.5. The label follows the box as it is filled in,
    // before the day is closed.
    EXPECT_EQ(child<QLabel>(window, "difference")->text(), QStringLiteral("-0.5元"));
    window.resize(820, 520);
    test::saveForALook(window, QStringLiteral("day-closing-window.png"));

    f.prompts.expectMessage(QStringLiteral("2009年5月20日已日结：应收现金 130.5 元，实点 130 元，差额 -0.5 元，收据 2 张"));
    child<QPushButton>(window, "closeDayButton")->click();
    ASSERT_TRUE(window.report().closing.has_value());
    EXPECT_EQ(window.report().closing->amount, yuan(130));
    EXPECT_TRUE(totals->text().contains(QStringLiteral("已于10:15由管理员日结")));

    // A reversal made the next day belongs to that day: the closed day stays as it was.
    f.clock.set(f.clock.now().addDays(1));
    // Entry 1 belongs to 20 May but its reversal is stamped with the moved clock, 21 May.
    ASSERT_TRUE(reversePayment(f.db(), 1, QStringLiteral("次日发现收错"), {kAdmin, f.clock.now()}).isOk());
    const Result<DayReport> closedDay = dayReport(f.db(), QDate(2009, 5, 20));
    ASSERT_TRUE(closedDay.isOk());
    // Still 30 + 100.5; the -30 falls in the next day's total below, and nothing counts as added
    // after the closing.
    EXPECT_EQ(closedDay->expectedCash, yuan(130.5));
    EXPECT_EQ(closedDay->countAfterClosing, 0);
    const Result<DayReport> nextDay = dayReport(f.db(), QDate(2009, 5, 21));
    EXPECT_EQ(nextDay->expectedCash, yuan(-30));

    window.exportReport();
    EXPECT_EQ(view.tablesOpened, QStringList{files::kList});
}
