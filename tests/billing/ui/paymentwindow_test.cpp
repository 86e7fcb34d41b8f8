/*
 * Drives the payment window through its controls for cash payments, annual payments and collection
 * visits, and compares the subscriber record, the receipt grid and the main view before and after.
 * The fixture class opens a window directly and sends it events, while the command tests go
 * through openPaymentWindow and act from inside its modal loop. Prompts are queued in f.prompts
 * before the action that raises them, since that action runs to its end before the test goes on.
 * The last test saves pictures of the windows and prints a receipt to PDF.
 */
#include "billing/ui/paymentwindow.h"

#include "billing/paymentbackup.h"
#include "billing/paymentfixture.h"
#include "billing/ui/paymentcommands.h"
#include "billing/undopayment.h"
#include "printing/printgrid.h"
#include "printing/receipt.h"
#include "printing/ui/qtprinter.h"
#include "support/fakemainview.h"
#include "support/ui/nextmodal.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QThread>

using namespace vendrel;

namespace {

using test::PaymentFixture;

const QString kPrintQuestion = QStringLiteral("是否要打印?");
const QString kTitle = QStringLiteral("提醒询问：");

class Window : public ::testing::Test {
protected:
    // Shows the window without a modal loop, so the test keeps control and can send events itself.
    // The new window is constructed before the assignment destroys the former one.
    PaymentWindow &open(PaymentJob job)
    {
        window = std::make_unique<PaymentWindow>(f.services, *f.office, view, job);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Focus checks need an active window, and activation arrives through the event loop. The
        // wait is at most 200 rounds of 5 ms, about one second; after that the window is returned
        // active or not.
        for (int i = 0; i < 200 && !window->isActiveWindow(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return *window;
    }

    template <typename T = QWidget>
    T *w(const char *name)
    {
        T *widget = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit *amountBox() { return w<QLineEdit>("amountBox"); }
    QLineEdit *visitBox() { return w<QLineEdit>("visitDateBox"); }
    QComboBox *amountList() { return w<QComboBox>("amountList"); }
    QPushButton *ok() { return w<QPushButton>("okButton"); }

    // Keys as typed on the keyboard, press and release, into box.
    static void type(QWidget *box, const QString &text)
    {
        for (QChar c : text) {
            // Digits alone work here: '7' is 0x37, less 0x30 gives 7, and Qt::Key_0 + 7 is
            // Qt::Key_7. sendEvent delivers to the box at once, whether or not it has the focus.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &release);
        }
    }
    // Sends both halves of the keystroke, so a box that acts on press and one that acts on release
    // are both driven, and a box that acted on both would post twice.
    static void pressEnter(QWidget *box)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(box, &release);
    }

    int logEntries(const QString &mark) { return int(f.record(PaymentFixture::kZhang).paymentLog.count(mark)); }

    PaymentFixture f;
    test::FakeMainView view{*f.office};
    // Declared last and so destroyed first, while the office, services and view it was given still
    // exist.
    std::unique_ptr<PaymentWindow> window;
};

TEST_F(Window, EachJobSetsUpItsControls)
{
    // One row per job. Cash chooses from the list, the annual payment is typed in the box, and a
    // visit shows the list disabled and takes a date. A null focus means that the focus is not
    // checked.
    const struct {
        PaymentJob job;
        QString heading;
        bool listShown, listEnabled, boxShown, boxEnabled, visitEnabled;
        const char *focus;
    } cases[] = {
        {PaymentJob::Cash, QStringLiteral("张三开始缴费喽"), true, true, false, false, false, nullptr},
        {PaymentJob::Annual, QStringLiteral("张三享受优惠缴费喽"), false, true, true, true, false, "amountBox"},
        {PaymentJob::Visit, QStringLiteral("你真的去催过张三吗?"), true, false, false, false, true, "visitDateBox"},
    };
    for (const auto &c : cases) {
        open(c.job);
        EXPECT_EQ(window->size(), QSize(411, 310));
        EXPECT_EQ(w<QLabel>("headingLabel")->text(), c.heading);
        EXPECT_EQ(w<QLabel>("userNumberLabel")->text(), QStringLiteral("001"));
        EXPECT_EQ(w<QLabel>("addressLabel")->text(), QStringLiteral("东庄一组"));
        EXPECT_EQ(w<QLabel>("paymentCaption")->text(), QStringLiteral("缴    费"));
        EXPECT_EQ(w<QLabel>("visitDateCaption")->text(), QStringLiteral("催收日期"));
        EXPECT_TRUE(w<QLabel>("visitDateCaption")->isEnabled());
        EXPECT_EQ(w<QLabel>("hintLabel")->text(), QStringLiteral("日期请按\"20020101\"格式填写。按回车记账结束"));
        EXPECT_EQ(ok()->text(), QStringLiteral("确  定"));
        EXPECT_EQ(amountList()->isVisible(), c.listShown);
        EXPECT_EQ(amountList()->isEnabled(), c.listEnabled);
        EXPECT_EQ(amountBox()->isVisible(), c.boxShown);
        EXPECT_EQ(amountBox()->isEnabled(), c.boxEnabled);
        EXPECT_EQ(visitBox()->isEnabled(), c.visitEnabled);
        if (c.focus)
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
        window->reject();
    }
    open(PaymentJob::Cash);
    // 36 amounts from 10 to 360 fit steps of ten, (index + 1) * 10; other tests rely on index 2
    // being 30.
    ASSERT_EQ(amountList()->count(), 36);
    EXPECT_EQ(amountList()->itemText(0), QStringLiteral("10"));
    EXPECT_EQ(amountList()->itemText(35), QStringLiteral("360"));
    // Nothing is preselected, which is why OK does nothing until the operator chooses.
    EXPECT_EQ(amountList()->currentIndex(), -1);
    EXPECT_TRUE(amountBox()->text().isEmpty());
}

TEST_F(Window, CashPaymentPostsLaysOutTheReceiptAndPrintsOnYes)
{
    // The second round pays again on the record the first one left, so the expectations are
    // relative to before, not fixed values.
    for (const bool print : {true, false}) {
        const SubscriberRecord before = f.record(PaymentFixture::kZhang);
        open(PaymentJob::Cash);
        ok()->click(); // no amount chosen: nothing happens
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(f.record(PaymentFixture::kZhang), before);

        amountList()->setCurrentIndex(2);
        // The box is hidden for cash but still takes over the amount chosen in the list.
        EXPECT_EQ(amountBox()->text(), QStringLiteral("30"));
        const int shownBefore = view.currentShown;
        // The answer decides about paper alone; the checks below expect the posting for yes and no
        // alike.
        f.prompts.expectQuestion(kPrintQuestion, print, kTitle);
        ok()->click();
        f.prompts.verify();
        EXPECT_EQ(window->result(), QDialog::Accepted);
        EXPECT_FALSE(window->isVisible());
        const SubscriberRecord after = f.record(PaymentFixture::kZhang);
        // 30 yuan moves the date on by three months, which makes 10 yuan a month here.
        EXPECT_EQ(after.paidUntil, before.paidUntil.addMonths(3));
        EXPECT_EQ(after.arrears, before.arrears - Money::fromYuan(30));
        EXPECT_EQ(after.paymentLog.count(QStringLiteral("该户缴费:30元")), before.paymentLog.count(QStringLiteral("该户缴费:30元")) + 1);
        // The detail box is rewritten from the record whatever the answer.
        EXPECT_EQ(view.currentShown, shownBefore + 1);
        const PrintGrid &grid = view.receiptGrid();
        EXPECT_EQ(grid.cellText(3, 2), QStringLiteral("张三"));
        EXPECT_EQ(grid.cellText(4, 2), QStringLiteral("叁拾元整"));
        EXPECT_TRUE(grid.cellText(5, 1).endsWith(dateText(after.paidUntil)));
    }
    // Two payments, one yes: the grid was printed and shown once.
    EXPECT_EQ(f.printer.grids, 1);
    EXPECT_EQ(view.receiptGridShown, 1);
}

TEST_F(Window, AFailedPaymentIsToldAndTheWindowStays)
{
    // An ordinary file at the backup folder's path keeps the folder from being made, so the backup
    // and with it the payment fails.
    ASSERT_TRUE(f.files.writeAll(f.backupDir(), "blocks the folder"));
    const SubscriberRecord before = f.record(PaymentFixture::kZhang);
    open(PaymentJob::Cash);
    amountList()->setCurrentIndex(0);
    // The same payment tried directly gives the message the window must pass on. It fails as well,
    // so the record stays as it was for the comparison below.
    const Result<Posting> expected = takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("10"));
    ASSERT_FALSE(expected.isOk());
    f.prompts.expectMessage(expected.message(), PromptIcon::Warning);
    ok()->click();
    f.prompts.verify();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(f.record(PaymentFixture::kZhang), before);
    EXPECT_EQ(view.currentShown, 0);
    window->reject();
}

TEST_F(Window, AnnualPaymentPostsOncePerEnterOrClick)
{
    const QString mark = QStringLiteral("该户全年一次性缴费:");
    open(PaymentJob::Annual);
    pressEnter(amountBox()); // empty: nothing
    EXPECT_TRUE(window->isVisible());

    amountBox()->setText(QStringLiteral("一百"));
    f.prompts.expectMessage(QStringLiteral("缴费未成功：") + amountRefusedMessage(QStringLiteral("一百")), PromptIcon::Warning);
    pressEnter(amountBox());
    f.prompts.verify();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(logEntries(mark), 0);

    amountBox()->setText(QStringLiteral("100"));
    f.prompts.expectQuestion(kPrintQuestion, false, kTitle);
    pressEnter(amountBox());
    f.prompts.verify();
    EXPECT_FALSE(window->isVisible());
    // One entry although pressEnter sends press and release.
    EXPECT_EQ(logEntries(mark), 1);
    // The annual payment clears the arrears instead of subtracting the 100 from them.
    EXPECT_EQ(f.record(PaymentFixture::kZhang).arrears, Money());

    open(PaymentJob::Annual);
    amountBox()->setText(QStringLiteral("1"));
    f.prompts.expectQuestion(kPrintQuestion, false, kTitle);
    ok()->click();
    f.prompts.verify();
    EXPECT_EQ(logEntries(mark), 2);
}

TEST_F(Window, CollectionVisitRecordsOnEnterOrClickAndRefreshesAfterEveryKey)
{
    const QString mark = QStringLiteral("2002年1月1日已催收过此户");
    open(PaymentJob::Visit);
    ok()->click(); // no date: nothing
    EXPECT_TRUE(window->isVisible());

    // Month 13 makes this eight digits but no date. The eight keys give eight refreshes, one for
    // each press and release pair.
    type(visitBox(), QStringLiteral("20021301"));
    EXPECT_EQ(visitBox()->text(), QStringLiteral("20021301"));
    EXPECT_EQ(view.refreshes.size(), 8u);
    f.prompts.expectMessage(QStringLiteral("“催收日期”框中的“20021301”不是日期，没有记录。请按20020101格式填写"),
                            PromptIcon::Warning);
    pressEnter(visitBox());
    f.prompts.verify();
    EXPECT_TRUE(window->isVisible());

    visitBox()->setText(QStringLiteral("20020101"));
    f.prompts.expectMessage(QStringLiteral("已记录完毕"));
    pressEnter(visitBox());
    f.prompts.verify();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(logEntries(mark), 1);
    // 8 typed digits, the refused Enter and the accepted Enter make 10; setText adds none.
    EXPECT_EQ(view.refreshes.size(), 10u);

    open(PaymentJob::Visit);
    visitBox()->setText(QStringLiteral("20020101"));
    f.prompts.expectMessage(QStringLiteral("已记录完毕"));
    ok()->click();
    f.prompts.verify();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(logEntries(mark), 2);
}

TEST_F(Window, TheCloseLabelClosesWithoutPosting)
{
    const SubscriberRecord before = f.record(PaymentFixture::kZhang);
    open(PaymentJob::Cash);
    // An amount is chosen first, so that OK would have posted; closing must drop it.
    amountList()->setCurrentIndex(0);
    QLabel *close = w<QLabel>("closeLabel");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), close->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(close, &press);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_EQ(f.record(PaymentFixture::kZhang), before);
}

TEST(PaymentCommands, EachCommandOpensTheWindowForItsJob)
{
    PaymentFixture f;
    test::FakeMainView view{*f.office};
    for (const auto &[job, heading] :
         {std::pair{PaymentJob::Cash, QStringLiteral("张三开始缴费喽")},
          std::pair{PaymentJob::Annual, QStringLiteral("张三享受优惠缴费喽")},
          std::pair{PaymentJob::Visit, QStringLiteral("你真的去催过张三吗?")}}) {
        // The annual job brings a notice of its own through the command, which has to be queued.
        if (job == PaymentJob::Annual)
            f.prompts.expectMessage(kOneOffPaymentNotice);
        QString seen;
        // Set up before the command, which stays inside the window's modal loop until this
        // callback rejects it.
        test::NextModal closer([&](QWidget *modal) {
            ASSERT_NE(modal, nullptr);
            seen = modal->findChild<QLabel *>(QStringLiteral("headingLabel"))->text();
            static_cast<QDialog *>(modal)->reject();
        });
        openPaymentWindow(f.services, *f.office, view, job);
        f.prompts.verify();
        EXPECT_EQ(seen, heading);
    }
    // No subscriber current: told, no window.
    f.office->setCurrentRecord(1);
    f.prompts.expectMessage(QStringLiteral("请先选定一个用户"));
    openPaymentWindow(f.services, *f.office, view, PaymentJob::Cash);
    f.prompts.verify();
}

TEST(PaymentCommands, PaymentThenUndoThroughTheWindowGivesTheRecordBack)
{
    PaymentFixture f;
    test::FakeMainView view{*f.office};
    const SubscriberRecord before = f.record(PaymentFixture::kZhang);
    // The annual round starts from the record that the undo of the cash round restored.
    for (const PaymentJob job : {PaymentJob::Cash, PaymentJob::Annual}) {
        if (job == PaymentJob::Annual)
            f.prompts.expectMessage(kOneOffPaymentNotice);
        f.prompts.expectQuestion(kPrintQuestion, true, kTitle);
        test::NextModal payer([&](QWidget *modal) {
            ASSERT_NE(modal, nullptr);
            // Index 1 is 20 yuan.
            if (job == PaymentJob::Cash)
                modal->findChild<QComboBox *>(QStringLiteral("amountList"))->setCurrentIndex(1);
            else
                modal->findChild<QLineEdit *>(QStringLiteral("amountBox"))->setText(QStringLiteral("100"));
            // Posting, receipt and print question all run inside this click, within the command's
            // modal loop.
            modal->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
        openPaymentWindow(f.services, *f.office, view, job);
        ASSERT_NE(f.record(PaymentFixture::kZhang), before);

        const int shown = view.currentShown;
        // The question names the backup file's time, so the expected text is built from the file
        // the payment has just written, before the undo runs.
        f.prompts.expectQuestion(
            undoQuestion(f.files.modified(paymentBackupPath(f.backupDir(), before.name)), before.name), true, kTitle);
        undoPaymentCommand(f.services, *f.office, view);
        f.prompts.verify();
        EXPECT_EQ(f.record(PaymentFixture::kZhang), before);
        EXPECT_EQ(view.currentShown, shown + 1);
    }
    // One print for each payment; the undo prints nothing.
    EXPECT_EQ(f.printer.grids, 2);
}

TEST(PaymentRendering, EveryJobRenders)
{
    PaymentFixture f;
    test::FakeMainView view{*f.office};
    // Pictures go to the folder named by the variable, or to the fixture's own folder when it is
    // not set.
    const QString out = qEnvironmentVariable("VENDREL_RENDER_DIR", f.dir.path());
    for (const auto &[job, name] : {std::pair{PaymentJob::Cash, "cash"},
                                           std::pair{PaymentJob::Annual, "annual"},
                                           std::pair{PaymentJob::Visit, "visit"}}) {
        PaymentWindow window(f.services, *f.office, view, job);
        window.show();
        if (job == PaymentJob::Cash)
            window.findChild<QComboBox *>(QStringLiteral("amountList"))->setCurrentIndex(2);
        const QPixmap picture = window.grab();
        EXPECT_EQ(picture.size(), QSize(411, 310));
        EXPECT_TRUE(picture.save(QDir(out).filePath(QStringLiteral("payment-%1.png").arg(QLatin1String(name)))));
        window.reject();
    }
    // The longest user number and address a record holds, on the second 张三.
    ASSERT_TRUE(f.db().go(PaymentFixture::kZhang2));
    // modify changes the row that go() has just moved to, and the window is built after it so that
    // it shows the long texts.
    ASSERT_TRUE(f.db().modify({{sub::UserNumber, QStringLiteral("20090520101530123456")},
                               {sub::Address, QStringLiteral("城关镇东关村第十二居民组北头院")}})
                    .isOk());
    f.office->setCurrentRecord(PaymentFixture::kZhang2);
    PaymentWindow longest(f.services, *f.office, view, PaymentJob::Cash);
    longest.show();
    EXPECT_TRUE(longest.grab().save(QDir(out).filePath(QStringLiteral("payment-longest.png"))));
    longest.reject();
    // Back to the first 张三, since takePayment posts to f.current().
    f.office->setCurrentRecord(PaymentFixture::kZhang);

    // The receipt of a payment, printed as a PDF file.
    const Result<Posting> posting = takePayment(f.current(), f.desk(), PaymentKind::Cash, QStringLiteral("30"));
    ASSERT_TRUE(posting.isOk());
    layOutReceipt(view.receiptGrid(), paymentReceipt(posting->record, posting->amount, f.clock.today()));
    QtPrinter pdf(Locations(out, QDir(out).filePath(QStringLiteral("drive-a"))), f.clock, nullptr,
                  QtPrinter::Destination::PdfFolder);
    const Result<PrintedTo> printed = pdf.printGrid(view.receiptGrid());
    ASSERT_TRUE(printed.isOk()) << printed.message().toStdString();
    EXPECT_TRUE(printed->toFile);
    EXPECT_TRUE(QFile::exists(printed->where));
}

} // namespace
