/*
 * Opens the real main window over a temporary program directory and checks its start, its closing
 * and the actions on its menus, tree, tray icon and toolbar. A test first puts in place the files,
 * settings and scripted prompts the window is to meet and then calls openWindow, because the
 * opening itself reads the database and may ask questions or end the run. Results are read back
 * from child widgets found by name, from the bytes on disk and from endCount, which the callback
 * given to the window raises. Modal dialogs are answered by a NextModal set up before the step
 * that opens them.
 */
#include "mainwindow/ui/mainwindowfixture.h"

#include "backup/restore.h"
#include "mainwindow/ui/commandmap.h"
#include "printing/ui/pdftools.h"
#include "printing/ui/receiptgridview.h"
#include "startup/passwords.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/subscriberdb.h"
#include "support/ui/nextmodal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolTip>
#include <QHash>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMetaMethod>
#include <QTableWidget>
#include <QTreeView>

using namespace vendrel;

namespace {

using MainWindowSetup = test::MainWindowFixture;

// Whether triggering action runs anything: QObject keeps that question to subclasses,
// and a pointer to the member taken through one answers it for any object.
bool triggersSomething(const QAction &action)
{
    // The using-declaration lifts QObject's protected isSignalConnected to public access. No Probe
    // is ever created: the name still denotes QObject's own member, so the pointer has a QObject
    // member type and can be applied to a plain QAction.
    struct Probe : QObject {
        using QObject::isSignalConnected;
    };
    // Only connections to triggered count; an action connected through toggled or changed alone
    // would be reported as idle.
    return (action.*(&Probe::isSignalConnected))(QMetaMethod::fromSignal(&QAction::triggered));
}

} // namespace

TEST_F(MainWindowSetup, FirstLoginCreatesTheDatabaseWithItsSystemRecord)
{
    // Has to be set before openWindow, which hands settings to the window; the title checked below
    // begins with this name.
    settings.unitName = QStringLiteral("城关广电站");
    QWidget login;
    login.show();
    // No subscriber file has been written, so the opening has to create one. The login window is
    // on screen at this point, which gives the check that it gets hidden its meaning.
    auto window = openWindow(&login);

    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(endCount, 0);
    RecordDb &db = window->office().subscribers();
    // One record although nobody is registered: the first record is the system's own, with an
    // empty name and the billing date. Households therefore begin at record 2.
    ASSERT_EQ(db.recordCount(), 1);
    db.first();
    EXPECT_EQ(db.date(sub::Rollover), clock.now());
    EXPECT_TRUE(db.text(sub::Name).isEmpty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("城关广电站Vendrel----当前系统计费至2009年1月5日"));

    // The empty display: no items, no tree, nothing in the detail box, no 请继续.
    EXPECT_EQ(test::MainWindowFixture::child<QComboBox>(*window, "nameChooser")->count(), 0);
    EXPECT_EQ(window->treeTopLevelCount(), 0);
    EXPECT_TRUE(test::MainWindowFixture::child<QTextEdit>(*window, "detailBox")->toPlainText().isEmpty());
    // The window is never shown in this test, so isVisible would be false for every child.
    // isHidden is true only for a widget that has itself been hidden.
    EXPECT_TRUE(test::MainWindowFixture::child<QPushButton>(*window, "continueButton")->isHidden());
    EXPECT_FALSE(QFile::exists(dir.file(files::kTreeCache))); // an empty tree is not cached
    // The month folders of the backup archiving exist.
    for (int month = 1; month <= 12; ++month)
        EXPECT_TRUE(QDir(dir.file(QString::number(month))).exists()) << month;
}

TEST_F(MainWindowSetup, TitleShowsTheSystemBillingDateOfTheFirstRecord)
{
    test::writeSubscribers(dir.path(), {{QStringLiteral("张三"), QStringLiteral("东庄")}});
    auto window = openWindow();
    // The fixed clock stands at 5 January 2009, so 1 December 2008 can only have come from the
    // stored first record.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vendrel----当前系统计费至2008年12月1日"));
    // The system record and 张三.
    EXPECT_EQ(window->office().subscribers().recordCount(), 2);
}

TEST_F(MainWindowSetup, PlacedFromTheScreenSize)
{
    auto window = openWindow();
    const QSize screen = window->screen()->size();
    // int() cuts the fraction off, and the expectation has to do the same to match to the pixel. A
    // screen of 1366 x 768 gives position 136, 76 and size 1092 x 614.
    EXPECT_EQ(window->geometry(), QRect(int(screen.width() * 0.1), int(screen.height() * 0.1),
                                        int(screen.width() * 0.8), int(screen.height() * 0.8)));
    const QWidget *detail = test::MainWindowFixture::child<QWidget>(*window, "detailBox");
    // Under the name caption and clear of the caption labels, as a refresh places it.
    EXPECT_EQ(detail->geometry(), QRect(237, 82, screen.width() / 2, 400));
}

TEST_F(MainWindowSetup, ALockedDatabaseIsReportedAndLeftAlone)
{
    test::writeSubscribers(dir.path(), {{QStringLiteral("张三"), QStringLiteral("东庄")}});
    const QByteArray before = bytesOf(files::kSubscribers);
    // Plays the part of another running copy. It must keep its hold until the window has been
    // opened, or the opening would succeed.
    auto otherCopy = RecordDb::open(dir.file(files::kSubscribers), ShareMode::Exclusive);
    ASSERT_TRUE(otherCopy.isOk());
    // A second refused opening supplies the storage layer's own wording, which the window appends
    // to its message; the scripted prompt needs the complete text.
    const auto refused = RecordDb::open(dir.file(files::kSubscribers), ShareMode::Exclusive);
    ASSERT_FALSE(refused.isOk());
    prompts.expectMessage(QStringLiteral("用户数据库打不开（本程序可能已在运行，或文件已损坏），程序现在结束。\r\n")
                          + refused.message());

    // Only a message is scripted, no question: a database that is merely in use brings no offer to
    // restore, unlike the damaged one in the next test.
    auto window = openWindow();

    EXPECT_TRUE(window->hasEnded());
    EXPECT_EQ(endCount, 1);
    // Lets go of the database before its bytes are compared. bytesOf returns an empty array for a
    // file it can't open, which would look like a changed database.
    otherCopy->reset();
    EXPECT_EQ(bytesOf(files::kSubscribers), before);
    window->close(); // no goodbye after the program has ended
    EXPECT_EQ(endCount, 1);
}

TEST_F(MainWindowSetup, ADamagedDatabaseIsNeverReplaced)
{
    test::writeSubscribers(dir.path(), {{QStringLiteral("张三"), QStringLiteral("东庄")}});
    QFile main(dir.file(files::kSubscribers));
    ASSERT_TRUE(main.open(QIODevice::WriteOnly));
    // Opening with WriteOnly has already emptied the file, so nothing of the valid content
    // remains. The memo file is left intact, which is why the two are compared separately below.
    main.write(QByteArray(8192, '\x17'));
    main.close();
    const QByteArray before = bytesOf(files::kSubscribers);
    const QByteArray memoBefore = bytesOf(files::kSubscribersMemo);
    const auto refused = RecordDb::open(dir.file(files::kSubscribers), ShareMode::Exclusive);
    ASSERT_FALSE(refused.isOk());
    // The refusal offers the restore list; without it the files stay as they are.
    prompts.expectQuestion(QStringLiteral("用户数据库打不开（本程序可能已在运行，或文件已损坏），程序现在结束。\r\n")
                               + refused.message() + QStringLiteral("\r\n") + kRestoreFromBackup
                               + QStringLiteral("\r\n\r\n要现在从备份中恢复吗？（需要管理员密码）"),
                           false);

    // The restore question is answered with no, so the opening ends the run and must not touch
    // either file.
    auto window = openWindow();

    EXPECT_EQ(endCount, 1);
    EXPECT_EQ(bytesOf(files::kSubscribers), before);
    EXPECT_EQ(bytesOf(files::kSubscribersMemo), memoBefore);
}

TEST_F(MainWindowSetup, ADamagedDatabaseIsRestoredFromABackupAfterTheAdministratorPassword)
{
    test::writeSubscribers(dir.path(), {{QStringLiteral("张三"), QStringLiteral("东庄")}});
    const QString backup = dir.file(files::kOnDemandBackupDir);
    // The backup is taken while the database is still good, and takes both of its files, the main
    // one and the memo.
    ASSERT_TRUE(QDir().mkpath(backup));
    for (const QString &name : {files::kSubscribers, files::kSubscribersMemo})
        ASSERT_TRUE(QFile::copy(dir.file(name), QDir(backup).filePath(name)));
    ASSERT_TRUE(RecordDb::create(dir.file(files::kSettings), settingsFields(), clock.now()).isOk());
    {
        // The block ends the exclusive hold on the settings before openWindow, where the typed
        // password has to be checked against the one stored here.
        auto settingsDb = RecordDb::open(dir.file(files::kSettings), ShareMode::Exclusive);
        ASSERT_TRUE(settingsDb.isOk());
        // Only the hash goes into the settings; the prompts further down type the plain text.
        const Result<QByteArray> hashed = hashPassword(QStringLiteral("站长"));
        ASSERT_TRUE(hashed.isOk());
        ASSERT_TRUE((*settingsDb)->add({{settings::AdminPassword, *hashed}}).isOk());
    }
    QFile main(dir.file(files::kSubscribers));
    ASSERT_TRUE(main.open(QIODevice::WriteOnly));
    main.write(QByteArray(8192, '\x17'));
    main.close();
    const QByteArray damaged = bytesOf(files::kSubscribers);
    const QString offer = QStringLiteral("\r\n\r\n要现在从备份中恢复吗？（需要管理员密码）");
    // Opens the file anew at each call, so the text fits the file as it is then, and the failed
    // opening leaves nothing held.
    const auto refusal = [&] {
        const auto refused = RecordDb::open(dir.file(files::kSubscribers), ShareMode::Exclusive);
        return QStringLiteral("用户数据库打不开（本程序可能已在运行，或文件已损坏），程序现在结束。\r\n") + refused.message()
               + QStringLiteral("\r\n") + kRestoreFromBackup + offer;
    };

    // A wrong password: nothing restored, the run ends.
    prompts.expectQuestion(refusal(), true)
        .expectInput(QStringLiteral("请输入管理员密码"), QStringLiteral("恢复数据"), {true, QStringLiteral("站")})
        .expectMessage(QStringLiteral("管理员密码不对，没有恢复"), PromptIcon::Warning);
    // The password typed, 站, is just the first half of 站长, so a comparison of beginnings would be
    // caught. The returned window is destroyed at the end of this statement, before the second
    // round opens another one on the same files.
    openWindow();
    EXPECT_EQ(endCount, 1);
    EXPECT_EQ(bytesOf(files::kSubscribers), damaged);

    // The right one: the list, the backup chosen, the question, the restore, and the run goes on.
    endCount = 0;
    // The prompts are listed in the order the restore asks them. The backup's time is read from
    // the copied file, since the file system stamps it with real time and not with the fixed
    // clock. 1户 counts households only: the backup holds two records, one of them the system's.
    prompts.expectQuestion(refusal(), true)
        .expectInput(QStringLiteral("请输入管理员密码"), QStringLiteral("恢复数据"), {true, QStringLiteral("站长")})
        .expectQuestion(QStringLiteral("确定要恢复“随时备份”中的备份吗？\n备份的时间：%1，1户，欠费合计0元，本年累交合计0元。\n"
                                       "当前的资料：无法读取(已损坏)，恢复后保存在“恢复前备份”文件夹中。")
                            .arg(backupTimeText(QFileInfo(QDir(backup).filePath(files::kSubscribers)).lastModified())),
                        true)
        .expectMessage(QStringLiteral("已恢复“随时备份”中%1的备份：1户，欠费合计0元，本年累交合计0元。\n"
                                      "原有的资料已保存在“恢复前备份”文件夹中")
                           .arg(backupTimeText(QFileInfo(QDir(backup).filePath(files::kSubscribers)).lastModified())));
    // Must exist before openWindow, which does not return while the restore list is open; the
    // callback works the dialog from inside that wait. A failed ASSERT leaves only the callback,
    // not the test.
    test::NextModal choose([](QWidget *modal) {
        auto *table = modal ? modal->findChild<QTableWidget *>(QStringLiteral("backupTable")) : nullptr;
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rowCount(), 1);
        table->selectRow(0);
        modal->findChild<QPushButton *>(QStringLiteral("restoreButton"))->click();
    });
    auto window = openWindow();
    EXPECT_EQ(endCount, 0);
    // Stops the test here if the run has ended, since the next check reads from the open database.
    ASSERT_FALSE(window->hasEnded());
    EXPECT_EQ(window->office().subscribers().recordCount(), 2);
    // The unreadable file is kept byte for byte in the folder that the closing message names.
    EXPECT_EQ(bytesOf(QStringLiteral("恢复前备份/xdgj.kvf")), damaged);
}

TEST_F(MainWindowSetup, ClosingTheWindowSaysGoodbyeAndDeletesTheScratchLists)
{
    struct Case {
        const char *how;
        QString goodbye;
        std::function<void(MainWindow &)> close;
    };
    // The goodbye depends on the way out: closing the window itself speaks of floppy disks only,
    // while the menu and toolbar commands speak of floppy or USB disks.
    const Case cases[] = {
        {"window close button", QStringLiteral("为了数据的安全请做好软盘备份.再见"), [](MainWindow &w) { w.close(); }},
        {"menu &I.关闭程序", QStringLiteral("为了数据的安全请做好软盘或优盘备份.再见"),
         [](MainWindow &w) { test::MainWindowFixture::child<QAction>(w, "actCloseProgram")->trigger(); }},
        {"toolbar 退出程序", QStringLiteral("为了数据的安全请做好软盘或优盘备份.再见"),
         [](MainWindow &w) { test::MainWindowFixture::child<QAction>(w, "tbCloseProgram")->trigger(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        endCount = 0;
        // All cases share one directory, so the database left by the previous case is removed and
        // written afresh.
        RecordDb::removeFiles(dir.file(files::kSubscribers));
        test::writeSubscribers(dir.path(), {{QStringLiteral("张三"), QStringLiteral("东庄")}});
        // The lists have to exist beforehand, or finding them gone after the close would prove
        // nothing.
        for (const QString &name : files::scratchLists())
            ASSERT_TRUE(RecordDb::create(dir.file(name), subscriberFields(), clock.now()).isOk());
        auto window = openWindow();
        // Shown first, or the later check that the window is no longer visible would pass without
        // any closing.
        window->show();
        prompts.expectMessage(c.goodbye);

        c.close(*window);

        // Verified inside the loop, so that a missing goodbye is reported under the SCOPED_TRACE
        // of the case that lost it.
        prompts.verify();
        EXPECT_EQ(endCount, 1);
        EXPECT_FALSE(window->isVisible());
        for (const QString &name : files::scratchLists()) {
            EXPECT_FALSE(QFile::exists(dir.file(name))) << name.toStdString();
            // Each list is a pair of files, and deleting the main one alone would leave its memo
            // behind.
            EXPECT_FALSE(QFile::exists(RecordDb::memoPathFor(dir.file(name)))) << name.toStdString();
        }
        // The database was closed: it opens exclusively again.
        EXPECT_TRUE(RecordDb::open(dir.file(files::kSubscribers), ShareMode::Exclusive).isOk());
    }
}

TEST_F(MainWindowSetup, TrayIconTogglesBetweenNormalAndMinimised)
{
    auto window = openWindow();
    window->show();
    auto *tray = test::MainWindowFixture::child<QSystemTrayIcon>(*window, "trayIcon");
    // child only records a failure and still returns null, so the test has to stop here before the
    // pointer is used.
    ASSERT_TRUE(tray);
    // Emitting the signal directly stands for the click, so the test doesn't depend on the desktop
    // having a tray.
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window->isMinimized());
    emit tray->activated(QSystemTrayIcon::Context); // only a click toggles
    EXPECT_TRUE(window->isMinimized());
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(MainWindowSetup, EveryCommandRunsItsHandlerOrIsShownDisabled)
{
    auto window = openWindow();
    // Walks the numeric values between the two named commands. A command added before Refresh or
    // after ImportSubscribers is not covered until these bounds are moved, and an unused number in
    // between would fail as a command without an item.
    for (int c = int(Command::Refresh); c <= int(Command::ImportSubscribers); ++c)
        EXPECT_FALSE(window->commands().actions(Command(c)).isEmpty()) << "command " << c << " has no item";

    int enabled = 0;
    // findChildren searches the whole object tree below the window, so actions owned by its menus
    // and toolbars are included. A disabled action passes with any text; an enabled one must also
    // have something connected.
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->isSeparator() || action->menu() || action->objectName().isEmpty())
            continue; // a line, a submenu's title, or an action Qt adds itself
        EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
        if (action->isEnabled()) {
            ++enabled;
            EXPECT_TRUE(triggersSomething(*action)) << action->objectName().toStdString() << " is enabled but idle";
        }
    }
    // Without this the test would pass with every action disabled, as the loop would then check no
    // connection at all.
    EXPECT_GT(enabled, 0);
}

TEST_F(MainWindowSetup, AcceleratorsAreUniqueWithinEachMenu)
{
    auto window = openWindow();
    // The tree's menu is named explicitly, so it is checked whether or not it is a child of the
    // window. Should findChildren return it too, it is just gone through twice.
    QList<QWidget *> levels{window->menuBar(), window->commands().treeMenu()};
    for (QMenu *menu : window->findChildren<QMenu *>())
        levels << menu;
    for (QWidget *level : levels) {
        // A fresh table for each level: the same letter may be used again in another menu, since
        // only the items open together compete for it.
        QHash<int, QString> taken;
        for (const QAction *action : level->actions()) {
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            if (key.isEmpty())
                continue;
            const int k = key[0].toCombined();
            EXPECT_FALSE(taken.contains(k)) << level->objectName().toStdString() << ": "
                                            << action->text().toStdString() << " and "
                                            << taken.value(k).toStdString() << " share their key";
            taken.insert(k, action->text());
        }
    }
}

TEST_F(MainWindowSetup, TheStartPrintingButtonShowsNoHoverHint)
{
    auto window = openWindow();
    window->show();
    auto *toolBar = test::MainWindowFixture::child<QToolBar>(*window, "toolBar");
    const auto hover = [&](const char *action) {
        // The hint is shown by the button the toolbar made for the action, so the event goes to
        // that widget and not to the action.
        QWidget *button = toolBar->widgetForAction(test::MainWindowFixture::child<QAction>(*window, action));
        // Sends the event Qt would deliver after the pointer has rested on the button, which
        // spares the test a real pointer and the waiting time.
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &event);
        const bool shown = QToolTip::isVisible();
        QToolTip::hideText();
        return shown;
    };
    // The button without a hint is asked first: the application has a single tooltip, so one left
    // over from tbRefresh could otherwise be taken for this button's.
    EXPECT_FALSE(hover("tbStartPrinting"));
    EXPECT_TRUE(hover("tbRefresh"));
}

TEST_F(MainWindowSetup, RightClickOnTheTreePopsUpTheMenu)
{
    auto window = openWindow();
    window->show();
    auto *tree = test::MainWindowFixture::child<QTreeView>(*window, "villageTree");
    // The handler has to pop the menu up without waiting. With a blocking exec the emit would not
    // return until the menu was closed, and the visibility check would come too late.
    emit tree->customContextMenuRequested(QPoint(10, 10));
    QMenu *menu = window->commands().treeMenu();
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST_F(MainWindowSetup, AboutWindowHasItsDescriptionAndADisabledUpdateLink)
{
    auto window = openWindow();
    QString link;
    // Starts as true, the value the test rejects, so a missing label fails the test instead of
    // passing unnoticed.
    bool linkEnabled = true;
    QString description;
    // Set up before the trigger below, which returns only once the dialog is closed. The labels
    // are looked up with if and not ASSERT, because leaving the callback early would skip accept()
    // and keep the dialog open.
    test::NextModal readAbout([&](QWidget *about) {
        ASSERT_NE(about, nullptr);
        if (auto *label = about->findChild<QLabel *>("updateLink")) {
            link = label->text();
            linkEnabled = label->isEnabled();
        }
        if (auto *text = about->findChild<QLabel *>("aboutText"))
            description = text->text();
        static_cast<QDialog *>(about)->accept();
    });
    test::MainWindowFixture::child<QAction>(*window, "actAbout")->trigger();
    EXPECT_EQ(link, QStringLiteral("软件更新 "));
    EXPECT_FALSE(linkEnabled);
    EXPECT_FALSE(description.isEmpty());
}

TEST_F(MainWindowSetup, StartPrintingPrintsTheReceiptGridWhileShownElseTheDetailText)
{
    test::writeSubscribers(dir.path(), {{QStringLiteral("张三"), QStringLiteral("东庄")}});
    auto window = openWindow();
    const auto told = [&](const QString &pdf) {
        return QStringLiteral("没有找到打印机，打印内容已保存为文件：\n") + QDir::toNativeSeparators(pdf);
    };
    QAction *print = test::MainWindowFixture::child<QAction>(*window, "tbStartPrinting");

    window->stage().showSummary(QStringLiteral("催收通知"), {});
    // Filled while the grid is still hidden, so the first print shows that hidden grid text is
    // left out.
    window->receiptGrid().setCellText(3, 2, QStringLiteral("收据李四"));
    // The file is named after the fixed clock, here 5 January 2009, 09:30:00.
    const QString textPdf = dir.file(QStringLiteral("打印输出/20090105-093000.pdf"));
    prompts.expectMessage(told(textPdf), PromptIcon::Information);
    print->trigger();
    EXPECT_TRUE(test::pdfText(textPdf).contains(QStringLiteral("催收通知")));
    EXPECT_FALSE(test::pdfText(textPdf).contains(QStringLiteral("收据李四")));

    // Showing the grid is the only change between the two prints; the summary text stays in place
    // underneath.
    test::MainWindowFixture::child<ReceiptGridView>(*window, "receiptGrid")->showOver(QRect(144, 82, 400, 200));
    // The clock has not moved, so the second print meets the first one's name and gets -2 appended
    // in place of overwriting it.
    const QString gridPdf = dir.file(QStringLiteral("打印输出/20090105-093000-2.pdf"));
    prompts.expectMessage(told(gridPdf), PromptIcon::Information);
    print->trigger();
    EXPECT_TRUE(test::pdfText(gridPdf).contains(QStringLiteral("收据李四")));
    EXPECT_FALSE(test::pdfText(gridPdf).contains(QStringLiteral("催收通知")));
    prompts.verify();
}
