// The receipt commands through the real main window: 一户 shows the current
// subscriber's reprint for 打印开始, 多户 prints every receipt into one file and
// settles all or nothing, with scripted answers and the real progress window.
#include "billing/moneytext.h"
#include "billing/paymentbackup.h"
#include "billing/paymentlog.h"
#include "billing/undopayment.h"
#include "mainwindow/officefiles.h"
#include "mainwindow/ui/browsingfixture.h"
#include "printing/ui/pdftools.h"
#include "printing/ui/receiptgridview.h"
#include "storage/subscriber.h"
#include "support/childprocess.h"
#include "support/ui/nextmodal.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTimer>


using namespace vendrel;
using namespace vendrel::test;

namespace {

// The exact wording the batch command must ask. Answering true means print and settle, false means
// print without settling; each batch test scripts one of the two.
const QString kQuestion = QStringLiteral(
    "是否需要帐务结算?选 是 打印收据的同时视同结清用户的欠费；选 否 只打印收据不进行结算,凭收据收回欠费后需逐笔进行结算");
const QString kTitle = QStringLiteral("提醒询问：");
// Every time the tests compare against comes from here: the receipt date 2009年1月5日, the payment
// date, and the print's file name, where 2009-01-05 09:30:00 becomes 20090105-093000.
const QDateTime kNow(QDate(2009, 1, 5), QTime(9, 30)); // the fixture's clock

// What one household's record holds before a test runs. The amounts are plain doubles, as written
// to the table, so expectations convert them with Money::fromStored before comparing.
struct Owing {
    double arrears;
    QDateTime paidUntil;
    double yearTotal;
};
// Fee 30: 60 pays two months, 0 none, 45 one.
const Owing kOwing[] = {
    {60, QDateTime(QDate(2008, 12, 31), QTime()), 90},
    {0, QDateTime(QDate(2009, 3, 1), QTime()), 360},
    {45, QDateTime(QDate(2008, 11, 15), QTime()), 0},
};
// Parallel to kOwing: index i in both is record i + 2 of the subscriber table, because record 1 is
// the system record. Change one list and the other has to follow, along with the loops that run to
// 3 and to record 4.
const QStringList kNames{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};

class ReceiptCommands : public BrowsingFixture {
protected:
    // The order matters: write the table, fill in the debts through a separate handle, release
    // that handle, and only then open the window. Tests therefore start with the window already
    // open on 李四.
    void SetUp() override
    {
        writeSubscribers(dir.path(), {{kNames[0], QStringLiteral("东庄3号"), QStringLiteral("001")},
                                      {kNames[1], QStringLiteral("西庄"), QStringLiteral("002")},
                                      {kNames[2], QStringLiteral("北关"), QStringLiteral("003")}});
        {
            auto db = RecordDb::open(dir.file(files::kSubscribers));
            ASSERT_TRUE(db.isOk());
            for (int i = 0; i < 3; ++i) {
                (*db)->go(i + 2);
                // modify() changes the record that go() has just moved to, so the two calls belong
                // together.
                ASSERT_TRUE((*db)->modify({{sub::Arrears, kOwing[i].arrears},
                                           {sub::PaidUntil, kOwing[i].paidUntil},
                                           {sub::YearTotal, kOwing[i].yearTotal}})
                                .isOk());
            }
        } // closed before the window opens it exclusively
        open();
        names->setCurrentIndex(1); // 李四, record 3
    }

    // Reads the three households afresh, in the order of kNames. Tests take one copy before a
    // command and compare it with another taken after.
    std::vector<SubscriberRecord> households() const
    {
        // Goes through the window's own table, since the window holds the file exclusively. The
        // loop leaves that table on record 4; the settling test still expects currentRecord() to
        // be 3 afterwards.
        RecordDb &db = window->office().subscribers();
        std::vector<SubscriberRecord> all;
        for (int r = 2; r <= 4; ++r) {
            db.go(r);
            all.push_back(*readSubscriber(db));
        }
        return all;
    }

    // The command runs to its end inside this call, dialogs included. Scripted answers and any
    // NextModal must therefore be set up before it.
    void trigger(const char *action) { child<QAction>(*window, action)->trigger(); }
    ReceiptGridView *receiptGrid() const { return child<ReceiptGridView>(*window, "receiptGrid"); }
    // The default is the name of a test's first print. The clock stands still, so a second print
    // in the same test would get the same name and is given the suffix -2 instead.
    QString pdf(const QString &name = QStringLiteral("20090105-093000.pdf")) const
    {
        return dir.file(QStringLiteral("打印输出/") + name);
    }
    QString told(const QString &file) const
    {
        return QStringLiteral("没有找到打印机，打印内容已保存为文件：\n") + QDir::toNativeSeparators(file);
    }
    // The window after a receipt command: the summary layout with the receipt grid
    // exactly over the detail box, and no "下 一 页".
    void expectReceiptShown()
    {
        EXPECT_TRUE(receiptGrid()->isShown());
        EXPECT_EQ(receiptGrid()->geometry(), detail->geometry());
        // isHidden() asks about the widget itself, so a widget that is merely inside an invisible
        // parent would not satisfy these checks.
        EXPECT_TRUE(names->isHidden());
        EXPECT_TRUE(child<QLabel>(*window, "captionArrears")->isHidden());
        EXPECT_TRUE(next->isHidden());
        EXPECT_TRUE(child<QPushButton>(*window, "nextPageButton")->isHidden());
        EXPECT_EQ(detail->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // The detail box under the grid must be empty too, so no earlier output remains beneath
        // the receipt.
        EXPECT_EQ(detail->toPlainText(), QString());
    }
};

TEST_F(ReceiptCommands, OneHouseholdShowsTheReprintOfTheCurrentSubscriberForPrinting)
{
    // Shown first so that the check for a hidden button proves the command hid it; a button hidden
    // from the start would pass without that.
    child<QPushButton>(*window, "nextPageButton")->show();
    trigger("actReceiptOne");
    expectReceiptShown();
    const PrintGrid &grid = window->receiptGrid();
    EXPECT_EQ(grid.cellText(3, 2), kNames[1]);
    // A reprint states the year total, not the arrears: 李四 owes 0 and has paid 360 this year,
    // hence 叁佰陆拾元整. The date in the next check is the stored paid-until date, unchanged.
    EXPECT_EQ(grid.cellText(4, 1), QStringLiteral("累计人民币大写：   叁佰陆拾元整"));
    EXPECT_EQ(grid.cellText(5, 1), QStringLiteral(" 收视费缴至2009年3月1日"));
    EXPECT_EQ(grid.cellText(6, 3), QStringLiteral("2009年1月5日"));
    saveForALook(*window, QStringLiteral("receipt-one.png"));

    prompts.expectMessage(told(pdf()), PromptIcon::Information);
    trigger("tbStartPrinting");
    const QString text = pdfText(pdf());
    EXPECT_TRUE(text.contains(kNames[1]));
    EXPECT_TRUE(text.contains(QStringLiteral("叁佰陆拾元整")));
    EXPECT_EQ(window->office().currentRecord(), 3);
}

TEST_F(ReceiptCommands, SettlingBatchPrintsOneFileOfAPagePerHouseholdAndSettlesEveryOne)
{
    prompts.expectQuestion(kQuestion, true, kTitle).expectMessage(told(pdf()), PromptIcon::Information);
    trigger("actReceiptsMany");
    prompts.verify();

    ASSERT_EQ(pdfPageCount(pdf()), 3);
    // The arrears 60, 0 and 45 in capitals. A household that owes nothing still gets its page,
    // with 零元整.
    const QStringList capitals{QStringLiteral("陆拾元整"), QStringLiteral("零元整"), QStringLiteral("肆拾伍元整")};
    // At 30 a month, 60 pays two months: 31 December becomes 28 February, as February has no 31st.
    // 0 leaves 1 March alone. 45 pays one whole month, 15 November to 15 December, and the
    // remaining 15 moves no date.
    const QList<QDateTime> paidUntil{QDateTime(QDate(2009, 2, 28), QTime()), kOwing[1].paidUntil,
                                     QDateTime(QDate(2008, 12, 15), QTime())};
    const std::vector<SubscriberRecord> after = households();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Pages follow record order and count from 1, so index i is page i + 1 and receipt number
        // i + 1.
        const QString page = pdfPageText(pdf(), i + 1);
        EXPECT_TRUE(page.contains(kNames[i]));
        EXPECT_TRUE(page.contains(capitals[i]));
        EXPECT_TRUE(page.contains(dateText(paidUntil[i])));
        EXPECT_TRUE(page.contains(QStringLiteral("No.0000000%1").arg(i + 1))) << page.toStdString();
        EXPECT_EQ(after[i].paidUntil, paidUntil[i]);
        // Arrears go to zero even for 王五, whose 45 is not a whole number of months. The year total
        // takes the full amount: 90 + 60 = 150, 360 + 0 = 360, 0 + 45 = 45.
        EXPECT_EQ(after[i].arrears, Money());
        EXPECT_EQ(after[i].yearTotal, Money::fromStored(kOwing[i].yearTotal + kOwing[i].arrears));
        EXPECT_EQ(after[i].paymentDate, kNow);
        EXPECT_EQ(after[i].handler, QStringLiteral("管理员"));
        // endsWith lets older entries stand before the new one. An entry is expected for 李四 as
        // well, with the amount 0.
        EXPECT_TRUE(after[i].paymentLog.endsWith(
            cashPaymentEntry(kNow.date(), Money::fromStored(kOwing[i].arrears), QStringLiteral("管理员"))));
    }
    // The grid keeps the last receipt; the current subscriber is the one shown before.
    expectReceiptShown();
    EXPECT_EQ(window->receiptGrid().cellText(3, 2), kNames[2]);
    EXPECT_EQ(window->office().currentRecord(), 3);
    saveForALook(*window, QStringLiteral("receipts-many.png"));
    if (!renderDir().isEmpty())
        QFile::copy(pdf(), QDir(renderDir()).filePath(QStringLiteral("receipts-many.pdf")));

    // A reprint shows the number of the household's receipt and takes none.
    trigger("actReceiptOne");
    // 李四 was second in the batch, so the reprint repeats number 2; a newly taken number would have
    // been 4.
    EXPECT_EQ(window->receiptGrid().cellText(2, 1), QStringLiteral("No.00000002 补打"));
    prompts.expectMessage(told(pdf(QStringLiteral("20090105-093000-2.pdf"))), PromptIcon::Information);
    trigger("tbStartPrinting");
    EXPECT_TRUE(pdfText(pdf(QStringLiteral("20090105-093000-2.pdf"))).contains(QStringLiteral("No.00000002 补打")));
    pdfForALook(pdf(QStringLiteral("20090105-093000-2.pdf")), QStringLiteral("receipt-reprint"));
}

TEST_F(ReceiptCommands, BatchWithoutSettlementPrintsTheSameReceiptsAndChangesNoRecord)
{
    // Taken before the command, so that the comparison afterwards covers the whole records and not
    // just the arrears.
    const std::vector<SubscriberRecord> before = households();
    prompts.expectQuestion(kQuestion, false, kTitle).expectMessage(told(pdf()), PromptIcon::Information);
    trigger("actReceiptsMany");
    ASSERT_EQ(pdfPageCount(pdf()), 3);
    EXPECT_TRUE(pdfPageText(pdf(), 1).contains(QStringLiteral("陆拾元整")));
    EXPECT_EQ(households(), before);
    expectReceiptShown();
}

TEST_F(ReceiptCommands, CancellingInTheProgressWindowSettlesNobodyAndLeavesNoFile)
{
    const std::vector<SubscriberRecord> before = households();
    bool cancelled = false;
    // Armed before the trigger because the batch does not return until it is over; the callback
    // runs while the progress window is up.
    NextModal cancel([&](QWidget *) {
        auto *progress = window->findChild<QProgressDialog *>(QStringLiteral("receiptProgress"));
        // A failed ASSERT here leaves the callback alone, not the test. The flag set on its last
        // line, checked after the trigger, shows that the callback ran through to the cancel.
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->isVisible());
        saveForALook(*progress, QStringLiteral("receipts-progress.png"));
        progress->cancel();
        cancelled = true;
    });
    prompts.expectQuestion(kQuestion, true, kTitle)
        .expectMessage(QStringLiteral("多户收据的打印已取消，所有用户的欠费都没有结算。"), PromptIcon::Information);
    trigger("actReceiptsMany");
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(households(), before);
    EXPECT_FALSE(QFile::exists(pdf()));
    EXPECT_TRUE(child<QPushButton>(*window, "nextPageButton")->isHidden());
}

TEST_F(ReceiptCommands, APrintFailureSettlesNobodyAndSaysSo)
{
    // A file where the folder for the PDF file should go.
    QFile blocker(dir.file(QtPrinter::pdfFolderName()));
    // Opening for writing creates the empty file. With the name taken by a file, the folder cannot
    // be made and the print fails.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::vector<SubscriberRecord> before = households();
    // The answer is yes, so settlement was asked for and it is the failed print that must hold it
    // back.
    prompts.expectQuestion(kQuestion, true, kTitle)
        .expectMessage(QStringLiteral("多户收据没有打印完成：无法建立文件夹 %1\n所有用户的欠费都没有结算。")
                           .arg(dir.file(QtPrinter::pdfFolderName())),
                       PromptIcon::Warning);
    trigger("actReceiptsMany");
    EXPECT_EQ(households(), before);
}

// A receipt covers the detail box only while it is the output: whatever writes the
// detail box next shows the box again.
TEST_F(ReceiptCommands, ACommandThatWritesTheDetailBoxShowsItOverAReceipt)
{
    for (const char *command : {"actRecordsOfHousehold", "actGeneralLedger", "actNoticeOne", "actNoticesMany"}) {
        SCOPED_TRACE(command);
        trigger("actReceiptOne");
        // Each round starts from a covered detail box; otherwise the check that the grid has gone
        // would prove nothing.
        ASSERT_TRUE(receiptGrid()->isShown());
        trigger(command);
        EXPECT_FALSE(receiptGrid()->isShown());
        EXPECT_TRUE(detail->isVisible());
        EXPECT_FALSE(detail->toPlainText().isEmpty());
    }
    trigger("actReceiptOne");
    names->setCurrentIndex(0); // a household picked is the output too
    EXPECT_FALSE(receiptGrid()->isShown());
    EXPECT_EQ(detail->toPlainText(), expectedDetail(2));
}

TEST_F(ReceiptCommands, UndoAfterAPrintedPaymentReceiptShowsTheRecordPutBack)
{
    const SubscriberRecord before = households()[1];
    // Handles the payment dialog that opens inside the trigger: picks the second amount in the
    // list and confirms. Which amount it is does not matter, as long as the record changes.
    NextModal pay([](QWidget *modal) {
        ASSERT_NE(modal, nullptr);
        modal->findChild<QComboBox *>(QStringLiteral("amountList"))->setCurrentIndex(1);
        modal->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    prompts.expectQuestion(QStringLiteral("是否要打印?"), true, kTitle).expectMessage(told(pdf()), PromptIcon::Information);
    trigger("actCashPayment");
    prompts.verify();
    ASSERT_TRUE(receiptGrid()->isShown());
    // The payment must have altered the record, or finding it equal to the old one after the undo
    // would mean nothing.
    ASSERT_NE(households()[1], before);

    // Worked out after the payment because the question is built from the backup file's
    // modification time. That time comes from the file system, not from the fixed clock, so it
    // cannot be written down beforehand.
    const QString backup = paymentBackupPath(dir.file(files::kPaymentBackupDir), before.name);
    prompts.expectQuestion(undoQuestion(QFileInfo(backup).lastModified(), before.name), true, kUndoQuestionTitle);
    trigger("popUndoPayment");
    prompts.verify();
    EXPECT_FALSE(receiptGrid()->isShown());
    EXPECT_TRUE(detail->isVisible());
    expectShowing(3);
    EXPECT_EQ(households()[1], before);
}

// --- A batch print killed in the middle of its job ---------------------------------

const QString kEarlierPrint = QStringLiteral("20090104-080000.pdf");

// Run by the test below in a child process: the batch, without settling, killed
// (SIGKILL) once two receipts are drawn and the job is still open.
int batchJob(const QString &dir)
{
    // The child process has no fixture, so the job builds its own services over the directory the
    // test prepared. The window is declared after everything it is given and so would be destroyed
    // before it.
    FixedClock clock;
    ScriptedPrompts prompts;
    LocalFileSystem fs;
    const Locations where(dir, QDir(dir).filePath(QStringLiteral("drive-a")));
    QtPrinter printer(where, clock, nullptr, QtPrinter::Destination::PdfFolder);
    const Services services{clock, prompts, fs, printer, where};
    MainWindow window(services, RunSettings{Money::fromYuan(30), Money(), {}, QStringLiteral("管理员")}, nullptr, [] {});
    window.show();
    QTimer killer;
    // Ticks that come before the progress window exists find null and do nothing. The test is >= 2
    // rather than == 2 so that a tick arriving late still kills the job.
    QObject::connect(&killer, &QTimer::timeout, [&] {
        const auto *progress = window.findChild<QProgressDialog *>(QStringLiteral("receiptProgress"));
        if (progress && progress->value() >= 2)
            test::killSelf();
    });
    // An interval of 0 fires whenever events are processed, which lets the check run while the
    // trigger below is still busy with the batch.
    killer.start(0);
    prompts.expectQuestion(kQuestion, false, kTitle);
    window.findChild<QAction *>(QStringLiteral("actReceiptsMany"))->trigger();
    return 1; // the batch ended before the kill
}

// The initialiser is there for its side effect: it runs before main, so the job can be found by
// name when the child starts.
const bool kJobRegistered = registerChildJob("receiptbatch", &batchJob);

TEST_F(ReceiptCommands, AKilledBatchLeavesNoPdfFileAndTheNextStartRemovesItsLeftover)
{
    // Closing the window gives up its exclusive hold on the subscriber table, which the child has
    // to open. The households written by SetUp stay on disk for it.
    window.reset(); // the child runs the office now
    const QString folder = dir.file(QtPrinter::pdfFolderName());
    ASSERT_TRUE(QDir().mkpath(folder));
    // Not a real PDF, just known bytes under an older print's name, so the end of the test can
    // tell that the cleanup left it untouched.
    ASSERT_TRUE(fs.writeAll(QDir(folder).filePath(kEarlierPrint), "an earlier print"));

    ChildProcess child("receiptbatch", dir.path());
    ASSERT_TRUE(child.endsKilled(60000));

    // No file passes for a print; the job's unfinished file is there beside the earlier print.
    const QDir pdfs(folder);
    EXPECT_EQ(pdfs.entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList{kEarlierPrint});
    // Listed without the name filter, the folder must show one file more: the unfinished job,
    // under a name that does not end in .pdf. This also makes sure that the next start has
    // something to remove.
    const QStringList left = pdfs.entryList(QDir::Files);
    ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();

    open(); // the next start
    EXPECT_EQ(pdfs.entryList(QDir::Files), QStringList{kEarlierPrint});
    EXPECT_EQ(fs.readAll(pdfs.filePath(kEarlierPrint)), "an earlier print");
}

// Based on MainWindowFixture because the SetUp of ReceiptCommands would already have written three
// households and opened the window.
class ReceiptWithoutSubscribers : public MainWindowFixture {};

TEST_F(ReceiptWithoutSubscribers, OneHouseholdShowsNoReceiptAndSaysWhy)
{
    writeSubscribers(dir.path(), {}); // the system record alone
    auto window = openWindow();
    // Puts text from an earlier receipt into the grid, so the test shows that old contents are not
    // brought up when there is no subscriber to reprint for.
    window->receiptGrid().setCellText(3, 2, QStringLiteral("上一张收据"));
    prompts.expectMessage(QStringLiteral("无法补打收据：没有当前记录"), PromptIcon::Warning);
    child<QAction>(*window, "actReceiptOne")->trigger();
    EXPECT_FALSE(child<ReceiptGridView>(*window, "receiptGrid")->isShown());
}

} // namespace
