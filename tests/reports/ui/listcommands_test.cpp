// The list commands through the main window: the payment log in the detail box, and
// the lists opening the ledger table window on the xdqd.kvf they have just written.

#include "billing/householdfees.h"
#include "mainwindow/ui/browsingdisplay.h"
#include "mainwindow/ui/mainwindowfixture.h"
#include "printing/ui/ledgertablewindow.h"
#include "printing/ui/pdftools.h"
#include "printing/ui/printgridview.h"
#include "reports/lists.h"
#include "support/rawsql.h"
#include "support/ui/nextmodal.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QScrollBar>
#include <QTextEdit>

namespace vendrel::test {
namespace {

// Kept in its stored form, with CRLF line ends and a leading break. QTextEdit::toPlainText gives
// LF, so the tests turn CRLF into LF in this text before they compare.
const QString kLog = QStringLiteral("\r\n    2009年1月5日该户缴费:30元  经办人:管理员");

// What the ledger table window showed before it was closed.
struct Shown {
    // Stays false when no ledger table window came up, which is how a test tells a cancelled
    // command from a list without entries.
    bool opened = false;
    QString listPath;
    QStringList names; // column 2 of every row, the total row included
};

// Fixture with one village and two subscribers at records 2 and 3. SetUp gives a payment log and a
// paid-until date to record 2 alone, and the tests lean on that difference: 李明 has something to
// show, 张李氏 has nothing.
class ListCommands : public MainWindowFixture {
protected:
    void SetUp() override
    {
        writeVillages(dir.path(), {QStringLiteral("东庄")});
        writeSubscribers(dir.path(), {{QStringLiteral("李明"), QStringLiteral("东庄1号"), QStringLiteral("0012")},
                                      {QStringLiteral("张李氏"), QStringLiteral("东庄2号"), QStringLiteral("0013")}});
        window = openWindow();
        RecordDb &db = window->office().subscribers();
        ASSERT_TRUE(db.go(2));
        ASSERT_TRUE(db.appendMemo(sub::PaymentLog, kLog).isOk());
        ASSERT_TRUE(db.modify({{sub::PaidUntil, QDateTime(QDate(2009, 3, 1), QTime(0, 0))}}).isOk());
    }

    void trigger(const char *action)
    {
        child<QAction>(*window, action)->trigger();
    }

    // Triggers action and closes the ledger table window it opens, noting what it showed.
    Shown triggerList(const char *action)
    {
        Shown shown;
        // Set up before the action is triggered, because a modal window keeps trigger from
        // returning until something closes it. The callback reads the window while it is still
        // open and then ends it; a modal of another type is left alone and opened stays false.
        NextModal closeTable([&](QWidget *modal) {
            auto *table = qobject_cast<LedgerTableWindow *>(modal);
            if (!table)
                return;
            shown.opened = true;
            shown.listPath = table->listPath();
            const PrintGrid &grid = table->table()->grid();
            // Grid rows count from 1 and the last one is the total, so two subscribers give three
            // names.
            for (int r = 1; r <= grid.rowCount(); ++r)
                shown.names << grid.cellText(r, 2);
            table->done(0);
        });
        trigger(action);
        return shown;
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(ListCommands, PaymentLogShowsTheLogWithTheNameChooser)
{
    window->browsing().showRecord(2);
    trigger("actRecordsOfHousehold");
    QTextEdit *detail = window->browsing().detailBox();
    EXPECT_EQ(detail->toPlainText(), QString(kLog).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(detail->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // isHidden reads the widget's own hidden state, so the check does not depend on the main
    // window being on screen.
    EXPECT_FALSE(child<QComboBox>(*window, "nameChooser")->isHidden());
    EXPECT_TRUE(child<QComboBox>(*window, "numberChooser")->isHidden());

    // Record 3 was given no log, so the same box must now switch to the no-payments text. The
    // second action name covers the other way to the same command.
    window->browsing().showRecord(3);
    trigger("popRecordsOfHousehold");
    EXPECT_EQ(detail->toPlainText(), QString(kNoPaymentsText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// A log whose text is missing from the memo file is not "no payments": the box says
// what could not be read. Rendered for a look when VENDREL_RENDER_DIR names a folder.
TEST_F(ListCommands, APaymentLogThatCannotBeReadShowsTheError)
{
    // Damaged after the start's whole-file check (which would offer a restore):
    // the texts go while the database is closed around other work.
    window->show();
    // The first callback runs while the database is closed, the second opens it again.
    // OpenCheck::Header lets that opening succeed although the texts are gone, so the loss is
    // first met when the log is read, which is the case under test.
    const Status reopened = window->office().withSubscribersClosed(
        [&](const QString &) { runSql(dir.file(files::kSubscribersMemo), "DELETE FROM memo"); },
        [](const QString &path) { return RecordDb::open(path, ShareMode::Exclusive, OpenCheck::Header); });
    ASSERT_TRUE(reopened.isOk()) << reopened.message().toStdString();

    window->browsing().showRecord(2);
    trigger("actRecordsOfHousehold");
    const QString shown = window->browsing().detailBox()->toPlainText();
    EXPECT_TRUE(shown.contains(files::kSubscribersMemo)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("没有缴费记录"))) << shown.toStdString();

    const QString out = qEnvironmentVariable("VENDREL_RENDER_DIR");
    if (!out.isEmpty())
        EXPECT_TRUE(window->grab().save(QDir(out).filePath("paymentlog-unreadable.png")));
}

TEST_F(ListCommands, SubscriberListShowsEverySubscriberAndIsDeletedOnClose)
{
    const Shown shown = triggerList("tbSubscriberList");
    ASSERT_TRUE(shown.opened);
    EXPECT_EQ(shown.listPath, dir.file(files::kList));
    EXPECT_EQ(shown.names, (QStringList{QStringLiteral("李明"), QStringLiteral("张李氏"), QStringLiteral("合  计")}));
    // triggerList returns after the window was closed, so the list file must be gone by now.
    EXPECT_FALSE(QFile::exists(dir.file(files::kList)));
}

TEST_F(ListCommands, ListsLeaveTheCurrentSubscriberForTheNextCommand)
{
    window->browsing().showRecord(2);
    QTextEdit *detail = window->browsing().detailBox();
    const QString log = QString(kLog).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const char *list : {"tbSubscriberList", "actRecordsOfToday", "actRecordsAll"}) {
        SCOPED_TRACE(list);
        ASSERT_TRUE(triggerList(list).opened);
        EXPECT_EQ(window->office().currentRecord(), 2);
        // Cleared so that text left from the round before cannot satisfy the comparison below.
        detail->clear();
        trigger("actRecordsOfHousehold");
        EXPECT_EQ(detail->toPlainText(), log) << "the log of the household shown before the list";
    }

    ASSERT_TRUE(triggerList("tbSubscriberList").opened);
    QString editorTitle;
    // The zero timer must be queued before the trigger: it fires inside the event loop of the
    // modal editor, notes the title and rejects the dialog so that trigger can return. With no
    // modal open the title stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (QWidget *editor = QApplication::activeModalWidget()) {
            editorTitle = editor->windowTitle();
            static_cast<QDialog *>(editor)->reject();
        }
    });
    trigger("actModifySubscriber");
    EXPECT_EQ(editorTitle, QStringLiteral("您将要修改的是“李明”的信息"));
}

// The subscriber list offers each household's fee class and due today; chosen, the
// columns stay chosen for the next list of the run. Rendered for a look when
// VENDREL_RENDER_DIR names a folder.
TEST_F(ListCommands, SubscriberListShowsTheFeeClassAndDueWhenChosen)
{
    RecordDb &db = window->office().subscribers();
    const Money fee = window->office().settings().monthlyFee;
    const Actor admin{QStringLiteral("管理员"), clock.now()};
    // The steps build on each other: the new class's number is needed to give it a price and to
    // assign it, and the fee book is loaded after both so that it knows the class when the
    // household is changed.
    const Result<qint64> town = addFeeClassJournalled(db, fee, QStringLiteral("城镇"), false, admin);
    ASSERT_TRUE(town.isOk()) << town.message().toStdString();
    ASSERT_TRUE(setPriceFrom(db, fee, {*town, QDate(2000, 1, 1), Money::fromYuan(25)}, admin).isOk());
    ASSERT_TRUE(db.go(3));
    // Read straight after go(3), since it belongs to whichever record the cursor stands on.
    const qint64 zhang = db.currentOrigin().record;
    const Result<FeeBook> book = loadFeeBook(db, fee);
    ASSERT_TRUE(book.isOk());
    ASSERT_TRUE(changeHouseholdFee(db, *book, {zhang, QDate(2000, 1, 1), *town}, admin).isOk());

    QList<QStringList> rows;
    const auto open = [&](bool choose) {
        rows.clear();
        NextModal closeTable([&](QWidget *modal) {
            auto *table = qobject_cast<LedgerTableWindow *>(modal);
            if (!table)
                return;
            auto *fees = table->findChild<QAction *>(QStringLiteral("householdColumns"));
            ASSERT_NE(fees, nullptr);
            // Switched before the grid is read, so that the rows below already include the added
            // columns.
            if (choose)
                fees->setChecked(true);
            const PrintGrid &grid = table->table()->grid();
            for (int r = 1; r <= grid.rowCount(); ++r) {
                QStringList row;
                // Column 2 is the name, 10 the fee class and 11 the due, the last two lying beyond
                // the list's nine basic fields.
                for (int c : {2, 10, 11})
                    row << grid.cellText(r, c);
                rows << row;
            }
            if (choose)
                saveForALook(*table, QStringLiteral("subscriberlist-fees.png"));
            table->done(0);
        });
        trigger("tbSubscriberList");
    };
    open(false);
    // Cells 10 and 11 read as empty while the columns are not chosen.
    EXPECT_EQ(rows.value(0), (QStringList{QStringLiteral("李明"), QString(), QString()})) << "the list's nine fields only";
    open(true);
    const QString standard = moneyText(fee);
    EXPECT_EQ(rows, (QList<QStringList>{{QStringLiteral("李明"), QStringLiteral("标准"), standard},
                                        {QStringLiteral("张李氏"), QStringLiteral("城镇"), QStringLiteral("25")},
                                        {QStringLiteral("合  计"), QString(), QString()}}));
    // Opened without touching the action, so a filled column 10 can come only from the choice made
    // in the round before.
    open(false);
    EXPECT_EQ(rows.value(1).value(1), QStringLiteral("城镇")) << "still chosen";
}

TEST_F(ListCommands, PaidUntilQueryAsksForTheYear)
{
    // A cancelled prompt must stop the command before it writes the list file or opens a window.
    prompts.expectInput(kPaidUntilPrompt, kPaidUntilTitle, {false, {}});
    EXPECT_FALSE(triggerList("actPaidUntilQuery").opened);
    EXPECT_FALSE(QFile::exists(dir.file(files::kList)));

    // 李明 is paid until 2009-03-01 and so falls in 2009; 张李氏 was given no date in SetUp and is left
    // out.
    prompts.expectInput(kPaidUntilPrompt, kPaidUntilTitle, {true, QStringLiteral("2009")});
    EXPECT_EQ(triggerList("actPaidUntilQuery").names, (QStringList{QStringLiteral("李明"), QStringLiteral("合  计")}));

    // A year in Chinese numerals matches nobody, yet the table still opens, with the total row
    // alone.
    prompts.expectInput(kPaidUntilPrompt, kPaidUntilTitle, {true, QStringLiteral("二〇〇九")});
    EXPECT_EQ(triggerList("actPaidUntilQuery").names, (QStringList{QStringLiteral("合  计")}));
}

TEST_F(ListCommands, PaymentListsOpenTheTableEvenWhenEmpty)
{
    // The log text from SetUp does not feed these lists: even the list of all records holds just
    // the total row.
    for (const char *action : {"actRecordsOfToday", "actRecordsOfMonth", "actRecordsAll"}) {
        const Shown shown = triggerList(action);
        EXPECT_TRUE(shown.opened) << action;
        EXPECT_EQ(shown.names, (QStringList{QStringLiteral("合  计")})) << action;
    }
}

} // namespace
} // namespace vendrel::test
