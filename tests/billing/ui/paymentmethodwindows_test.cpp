// The payment window with a method other than cash, its receipt, and the day's
// closing of a day that took money four ways.
#include "billing/dayclosing.h"
#include "billing/paymentfixture.h"
#include "billing/paymentsource.h"
#include "billing/reversal.h"
#include "billing/ui/dayclosingwindow.h"
#include "billing/ui/journalwindow.h"
#include "billing/ui/paymethodswindow.h"
#include "billing/ui/paymentwindow.h"
#include "printing/printgrid.h"
#include "printing/receipt.h"
#include "printing/ui/pdftools.h"
#include "printing/ui/qtprinter.h"
#include "support/fakemainview.h"
#include "support/money.h"

#include <QApplication>
#include <QDateEdit>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace vendrel;
using test::PaymentFixture;

namespace {

const QString kWeChat = QStringLiteral("微信");

// Takes a QString because some control names contain a method's Chinese name, as in
// "statement:微信". A missing control is reported as a failure, but the null pointer is still
// returned.
template <typename T>
T *child(QWidget &parent, const QString &name)
{
    T *found = parent.findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// sendEvent delivers the key straight to the box and returns when it has been handled, so whatever
// Enter sets off, prompts included, is finished by the next line. The box needs no keyboard focus.
void pressEnter(QWidget *box)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(box, &press);
}

// Keeps the journal's order, oldest first, so that the last element is the payment just taken.
// SetUp of the four-method day relies on this to find the payment it reverses.
std::vector<JournalEntry> payments(RecordDb &db, const QDate &day)
{
    std::vector<JournalEntry> all = journalOfDay(db, day).value();
    std::erase_if(all, [](const JournalEntry &e) { return !isPaymentKind(e.kind); });
    return all;
}

class MethodWindows : public ::testing::Test {
protected:
    // Declared before the view, which is built from this fixture's office and has to be destroyed
    // before it.
    PaymentFixture f;
    test::FakeMainView view{*f.office};
};

TEST_F(MethodWindows, AMethodAndItsReferenceFitTheWindowsFreeBandAndEnterPaysFromTheReference)
{
    PaymentWindow window(f.services, *f.office, view, PaymentJob::Annual);
    // Shown before any check of visibility, because Qt reports the children of a hidden window as
    // not visible whatever their own setting.
    window.show();
    // Both positions are noted while cash is still chosen, to be compared once the reference box
    // has appeared.
    const QRect amountBox = child<QLineEdit>(window, "amountBox")->geometry();
    const QRect visitBox = child<QLineEdit>(window, "visitDateBox")->geometry();
    QComboBox *methods = child<QComboBox>(window, "methodList");
    QLineEdit *reference = child<QLineEdit>(window, "referenceBox");
    EXPECT_EQ(methods->currentText(), kCashMethod);
    EXPECT_EQ(methods->count(), 4);
    EXPECT_FALSE(reference->isVisible()) << "cash asks for no reference";

    methods->setCurrentText(kWeChat);
    EXPECT_TRUE(reference->isVisible());
    // Nothing overlaps: the new controls sit in free space, the old ones where they were.
    const QList<QWidget *> all = window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Only direct children are compared, because geometry is relative to the parent and nested
    // widgets would have other coordinates. The pointer comparison takes each pair once; pairs
    // with identical geometry are passed over.
    for (QWidget *a : all)
        for (QWidget *b : all)
            if (a < b && a->isVisible() && b->isVisible() && a->geometry() != b->geometry())
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " / " << b->objectName().toStdString();
    EXPECT_EQ(child<QLineEdit>(window, "amountBox")->geometry(), amountBox);
    EXPECT_EQ(child<QLineEdit>(window, "visitDateBox")->geometry(), visitBox);

    child<QLineEdit>(window, "amountBox")->setText(QStringLiteral("100"));
    // With a method that needs a reference, Enter in the amount box does not pay yet, so the
    // journal must still hold no payment.
    pressEnter(child<QLineEdit>(window, "amountBox"));
    EXPECT_TRUE(payments(f.db(), f.clock.today()).empty()) << "Enter goes on to the empty reference";
    reference->setText(QStringLiteral("4200009876543210"));
    test::saveForALook(window, QStringLiteral("payment-wechat.png"));

    // The question about printing comes after the payment is posted. It is answered no here, and
    // the payment and the laid-out receipt are checked all the same.
    f.prompts.expectQuestion(QStringLiteral("是否要打印?"), false, QStringLiteral("提醒询问："));
    pressEnter(reference);
    f.prompts.verify();
    const std::vector<JournalEntry> paid = payments(f.db(), f.clock.today());
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].source.method, kWeChat);
    // The journal keeps the whole reference, while the receipt cell checked below shows only its
    // last six digits: 4200009876543210 becomes 543210.
    EXPECT_EQ(paid[0].source.reference, QStringLiteral("4200009876543210"));
    EXPECT_EQ(paid[0].kind, JournalKind::Annual);
    PrintGrid &grid = view.receiptGrid();
    EXPECT_EQ(grid.cellText(6, 1), kWeChat);
    EXPECT_EQ(grid.cellText(6, 2), QStringLiteral("543210"));

    // A cash receipt after it leaves the method cells empty.
    Receipt cash = paymentReceipt(f.record(PaymentFixture::kZhang), yuan(10), f.clock.today());
    // An empty source stands for cash. The receipt is laid out on the same grid as the WeChat one,
    // so the method cells must be cleared, or the previous payer's reference would be printed
    // again.
    noteSource(cash, {});
    layOutReceipt(grid, cash);
    EXPECT_TRUE(grid.cellText(6, 1).isEmpty());
    EXPECT_TRUE(grid.cellText(6, 2).isEmpty());
}

TEST_F(MethodWindows, TheReceiptOfAWeChatPaymentPrints)
{
    const Result<Posting> posting = takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"),
                                                {kWeChat, QStringLiteral("4200001111222333"), {}});
    ASSERT_TRUE(posting.isOk()) << posting.message().toStdString();
    Receipt receipt = paymentReceipt(posting->record, posting->amount, f.clock.today());
    // The receipt number and the source come from the posting and have to be filled in before the
    // layout, which copies the receipt into the grid that is then printed.
    receipt.number = posting->receipt;
    noteSource(receipt, posting->source);
    layOutReceipt(view.receiptGrid(), receipt);
    // Prints into a PDF folder inside the fixture's own directory, so the test needs no printer.
    QtPrinter pdf(Locations(f.dir.path(), f.dir.file(QStringLiteral("drive-a"))), f.clock, nullptr,
                  QtPrinter::Destination::PdfFolder);
    const Result<PrintedTo> printed = pdf.printGrid(view.receiptGrid());
    ASSERT_TRUE(printed.isOk()) << printed.message().toStdString();
    EXPECT_TRUE(QFile::exists(printed->where));
    test::pdfForALook(printed->where, QStringLiteral("receipt-wechat"));
}

TEST(PayMethodsWindowTest, TheAdministratorAddsRetiresAndDeletesWithAnEntryEach)
{
    PaymentFixture f{QStringLiteral("管理员")};
    PayMethodsWindow window(f.services, *f.office);
    window.show();
    child<QLineEdit>(window, QStringLiteral("nameBox"))->setText(QStringLiteral("云闪付"));
    child<QPushButton>(window, QStringLiteral("addButton"))->click();
    child<QLineEdit>(window, QStringLiteral("nameBox"))->setText(QStringLiteral("刷卡"));
    child<QPushButton>(window, QStringLiteral("addButton"))->click();
    // Four methods are there from the start and the two new ones are appended, which puts them at
    // rows 4 and 5.
    ASSERT_EQ(window.methods().size(), 6u);
    QTableWidget *table = child<QTableWidget>(window, QStringLiteral("methodTable"));
    QPushButton *retire = child<QPushButton>(window, QStringLiteral("retireButton"));
    QPushButton *remove = child<QPushButton>(window, QStringLiteral("deleteButton"));
    // Row 0 is cash.
    table->selectRow(0);
    EXPECT_FALSE(retire->isEnabled()) << "cash is always taken";
    EXPECT_FALSE(remove->isEnabled());

    table->selectRow(4); // 云闪付
    // Retiring keeps the method in its place and only marks it, so the row numbers used next still
    // hold.
    retire->click();
    EXPECT_TRUE(window.methods()[4].retired);
    table->selectRow(5); // 刷卡
    remove->click();
    ASSERT_EQ(window.methods().size(), 5u);
    // With 刷卡 deleted, row 4 is still the retired 云闪付. For a retired method the same button offers
    // to take it up again.
    table->selectRow(4);
    EXPECT_EQ(retire->text(), QStringLiteral("启用"));
    test::saveForALook(window, QStringLiteral("pay-methods.png"));

    QStringList entries;
    const std::vector<JournalEntry> day = journalOfDay(f.db(), f.clock.today()).value();
    for (const JournalEntry &e : day)
        if (e.kind == JournalKind::PayMethods)
            entries << e.detail;
    // Four actions leave four entries, in the order they were done; selecting rows leaves none.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("新增收款方式:云闪付"), QStringLiteral("新增收款方式:刷卡"),
                                    QStringLiteral("停用收款方式:云闪付"), QStringLiteral("删除收款方式:刷卡")}));

    // An operator is refused, and nothing changes.
    PaymentFixture operatorOffice;
    // The refusal comes from the function itself, without any window, so the rule does not rest on
    // a disabled button. The four methods of a new office remain.
    EXPECT_FALSE(changePayMethod(operatorOffice.db(), MethodChange::Add, QStringLiteral("刷卡"), operatorOffice.actor(QStringLiteral("操作员1"))).isOk());
    EXPECT_EQ(readPayMethods(operatorOffice.db()).value().size(), 4u);
}

// The fixture day, by hand (monthly fee 10):
//   张三  cash      30
//   李四  微信      50  W1        李四  微信 10  W2
//   张三2 支付宝    20  A1, reversed the same day (-20)
//   张三  银行转账 100  B1 (annual)
// cash 1 × 30; 微信 2 × 60; 支付宝 2 × 0; 银行转账 1 × 100; receipts 5.
class FourMethodDay : public MethodWindows {
protected:
    // The reversal is made directly after the 支付宝 payment, because it picks the newest payment of
    // the day. Only WeChat gets an imported statement total, so the other methods start without
    // one.
    void SetUp() override
    {
        pay(PaymentFixture::kZhang, PaymentKind::Cash, QStringLiteral("30"), {});
        pay(PaymentFixture::kLi, PaymentKind::Cash, QStringLiteral("50"), {kWeChat, QStringLiteral("W1"), {}});
        pay(PaymentFixture::kZhang2, PaymentKind::Cash, QStringLiteral("20"), {QStringLiteral("支付宝"), QStringLiteral("A1"), {}});
        const qint64 alipay = payments(f.db(), f.clock.today()).back().id;
        ASSERT_TRUE(reversePayment(f.db(), alipay, QStringLiteral("付款人退款"), f.actor()).isOk());
        pay(PaymentFixture::kZhang, PaymentKind::Annual, QStringLiteral("100"), {QStringLiteral("银行转账"), QStringLiteral("B1"), {}});
        pay(PaymentFixture::kLi, PaymentKind::Cash, QStringLiteral("10"), {kWeChat, QStringLiteral("W2"), {}});
        // The imported WeChat statement of the day.
        ASSERT_TRUE(setStatementTotal(f.db(), f.clock.today(), kWeChat, yuan(60)).isOk());
    }
    // The household has to be current before the payment is taken, since takePayment works on the
    // office's current record. A failed assertion here leaves this helper only, not the test that
    // called it.
    void pay(int record, PaymentKind kind, const QString &amount, const PaymentSource &source)
    {
        f.office->setCurrentRecord(record);
        const Result<Posting> paid = takePayment(f.current(), f.desk(), kind, amount, source);
        ASSERT_TRUE(paid.isOk()) << paid.message().toStdString();
    }
};

TEST_F(FourMethodDay, TheClosingTotalsEachMethodAndRecordsEveryFigure)
{
    const Result<DayReport> report = dayReport(f.db(), f.clock.today());
    ASSERT_TRUE(report.isOk()) << report.message().toStdString();
    // Only the cash payment counts as cash expected in the drawer; the other methods are kept out
    // of it.
    EXPECT_EQ(report->expectedCash, yuan(30));
    // Five payments were taken; the reversal adds no receipt.
    EXPECT_EQ(report->receipts, 5);
    // A line holds the method, number of entries, sum and statement total. 微信 is 50 + 10 = 60 in
    // two entries; 支付宝 counts the payment and its reversal, 20 - 20 = 0, also two. An empty last
    // value means no statement total is known, which is not the same as zero.
    EXPECT_EQ(report->byMethod, (std::vector<MethodLine>{{kCashMethod, 1, yuan(30), {}},
                                                         {kWeChat, 2, yuan(60), yuan(60)},
                                                         {QStringLiteral("支付宝"), 2, yuan(0), {}},
                                                         {QStringLiteral("银行转账"), 1, yuan(100), {}}}));

    const Result<JournalEntry> closed =
        closeDay(f.db(), f.clock.today(), yuan(30), f.actor(),
                 {{kWeChat, yuan(60)}, {QStringLiteral("支付宝"), yuan(0)}, {QStringLiteral("银行转账"), yuan(99.5)}});
    ASSERT_TRUE(closed.isOk()) << closed.message().toStdString();
    // Differences are the statement minus the amount due, so 99.5 against 100 gives -0.5. The day
    // still closes with a difference; the figure is only recorded.
    EXPECT_EQ(closed->detail, QStringLiteral("应收现金 30 元，实点 30 元，差额 0 元，收据 5 张；"
                                             "微信 2 笔 应收 60 元，对账单 60 元，差额 0 元；"
                                             "支付宝 2 笔 应收 0 元，对账单 0 元，差额 0 元；"
                                             "银行转账 1 笔 应收 100 元，对账单 99.5 元，差额 -0.5 元"));
    // The closing entry's own amount is the cash alone; the other methods appear only in its text.
    EXPECT_EQ(closed->amount, yuan(30));

    // A payment after the closing waits for the next one; the closed figures stay.
    pay(PaymentFixture::kZhang2, PaymentKind::Cash, QStringLiteral("10"), {kWeChat, QStringLiteral("W3"), {}});
    const Result<DayReport> after = dayReport(f.db(), f.clock.today());
    // The recorded closing text is not recalculated when more money comes in, while the report's
    // live totals move on: 微信 goes from 2 entries and 60 to 3 and 70.
    EXPECT_EQ(after->closing->detail, closed->detail);
    EXPECT_EQ(after->countAfterClosing, 1);
    EXPECT_EQ(after->byMethod[1], (MethodLine{kWeChat, 3, yuan(70), yuan(60)}));
    // No statement totals are passed this time, and the text says the statement was not filled in
    // although an imported total of 60 exists: closeDay records the figures handed to it. The
    // second closing covers the whole day again, not just the late payment.
    const Result<JournalEntry> again = closeDay(f.db(), f.clock.today(), yuan(30), f.actor());
    ASSERT_TRUE(again.isOk());
    EXPECT_TRUE(again->detail.contains(QStringLiteral("微信 3 笔 应收 70 元，对账单未填"))) << again->detail.toStdString();
}

TEST_F(FourMethodDay, TheWindowOffersTheImportedStatementAndShowsEachDifference)
{
    DayClosingWindow window(f.services, *f.office, view);
    window.resize(820, 600);
    window.show();
    QLineEdit *weChat = child<QLineEdit>(window, QStringLiteral("statement:微信"));
    // The imported total is already in the box, so the difference is zero before anything is
    // typed.
    EXPECT_EQ(weChat->text(), QStringLiteral("60"));
    EXPECT_EQ(child<QLabel>(window, QStringLiteral("difference:微信"))->text(), QStringLiteral("0元"));
    // Typing is enough to update the difference beside the box: 99.5 - 100 = -0.5.
    child<QLineEdit>(window, QStringLiteral("statement:银行转账"))->setText(QStringLiteral("99.5"));
    EXPECT_EQ(child<QLabel>(window, QStringLiteral("difference:银行转账"))->text(), QStringLiteral("-0.5元"));
    child<QLineEdit>(window, QStringLiteral("countedCash"))->setText(QStringLiteral("30"));
    // The label without a method in its name belongs to the counted cash.
    EXPECT_EQ(child<QLabel>(window, QStringLiteral("difference"))->text(), QStringLiteral("0元"));
    test::saveForALook(window, QStringLiteral("day-closing-methods.png"));

    // Three decimals cannot be kept in fen, so the amount is refused with the box named and is not
    // rounded. The other boxes hold good values, so this one alone stops the closing.
    child<QLineEdit>(window, QStringLiteral("statement:支付宝"))->setText(QStringLiteral("1.234"));
    f.prompts.expectMessage(QStringLiteral("“支付宝对账单金额”栏的金额“1.234”超过两位小数，金额只记到分，请重新填写"), PromptIcon::Warning);
    child<QPushButton>(window, QStringLiteral("closeDayButton"))->click();
    EXPECT_FALSE(window.report().closing.has_value()) << "a bad box closes nothing";
}

TEST_F(FourMethodDay, TheJournalTotalsEachMethodByDayMonthAndOperatorAndListsThemForTheAccountant)
{
    // One payment is posted on the next day and the clock is then put back, so it falls in the
    // same month but outside the day the window opens on.
    f.clock.set(f.clock.now().addDays(1));
    pay(PaymentFixture::kZhang2, PaymentKind::Cash, QStringLiteral("40"), {kWeChat, QStringLiteral("W4"), {}});
    f.clock.set(f.clock.now().addDays(-1));

    JournalWindow window(f.services, *f.office, view, JournalWindow::View::Day);
    QLabel *totals = child<QLabel>(window, QStringLiteral("methodTotals"));
    // Taken from the first day only; the 40 yuan posted on the next day is left out.
    EXPECT_EQ(totals->text(), QStringLiteral("按收款方式：现金 1笔 30元；微信 2笔 60元；支付宝 2笔 0元；银行转账 1笔 100元"));
    QTableWidget *table = window.table();
    EXPECT_EQ(table->item(1, 8)->text(), kWeChat);
    EXPECT_EQ(table->item(1, 9)->text(), QStringLiteral("W1"));
    EXPECT_EQ(table->item(0, 8)->text(), kCashMethod);

    QComboBox *viewBox = child<QComboBox>(window, QStringLiteral("viewBox"));
    // The box's entries stand in the order of the View values, which is why the enum value serves
    // as the index.
    viewBox->setCurrentIndex(int(JournalWindow::View::Month));
    // The month adds the next day's payment: 微信 becomes 60 + 40 = 100 in three entries.
    EXPECT_EQ(totals->text(), QStringLiteral("按收款方式：现金 1笔 30元；微信 3笔 100元；支付宝 2笔 0元；银行转账 1笔 100元"));

    viewBox->setCurrentIndex(int(JournalWindow::View::Role)); // 管理员: the reversal alone
    // Cash is listed even with no entry, while the other methods appear only when they have one.
    // The reversal counts under the person who made it, not the one who took the payment.
    EXPECT_EQ(totals->text(), QStringLiteral("按收款方式：现金 0笔 0元；支付宝 1笔 -20元"));
    child<QComboBox>(window, QStringLiteral("roleBox"))->setCurrentText(QStringLiteral("操作员1"));
    window.showEntries();
    // The operator's 支付宝 payment shows its full 20 yuan here, since its reversal belongs to the
    // administrator. The next day's 微信 payment is still outside the range.
    EXPECT_EQ(totals->text(), QStringLiteral("按收款方式：现金 1笔 30元；微信 2笔 60元；支付宝 1笔 20元；银行转账 1笔 100元"));

    // The accountant's list: the money of the days, by method and day.
    viewBox->setCurrentIndex(int(JournalWindow::View::Method));
    // The end date is moved one day on, so that this view takes in the payment of the 21st as
    // well.
    child<QDateEdit>(window, QStringLiteral("toDate"))->setDate(f.clock.today().addDays(1));
    window.showEntries();
    QStringList shown;
    for (const JournalEntry &e : window.entries())
        shown << e.source.method + QLatin1Char(' ') + moneyText(e.amount) + QLatin1Char(' ') + QString::number(e.time.date().day());
    // Grouped by method, and in the order of posting within each. The reversal stays a line of its
    // own with a negative amount, so each group adds up to its total.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("微信 50 20"), QStringLiteral("微信 10 20"), QStringLiteral("微信 40 21"),
                                  QStringLiteral("支付宝 20 20"), QStringLiteral("支付宝 -20 20"), QStringLiteral("现金 30 20"),
                                  QStringLiteral("银行转账 100 20")}));
    window.resize(1100, 460);
    test::saveForALook(window, QStringLiteral("journal-methods.png"));
    window.exportShown();
    auto list = RecordDb::open(f.dir.file(files::kList));
    ASSERT_TRUE(list.isOk());
    // The export is read back from disk and holds the seven entries shown: three 微信, two 支付宝, one
    // 现金 and one 银行转账.
    EXPECT_EQ((*list)->recordCount(), 7);
}

} // namespace
