#include "mainwindow/ui/mainwindowfixture.h"

#include "mainwindow/ui/commandmap.h"
#include "mainwindow/subscriberdb.h"
#include "storage/datafiles.h"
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
#include <QHelpEvent>
#include <QTreeView>

using namespace vendrel;

namespace {

using MainWindowSetup = test::MainWindowFixture;

} // namespace

TEST_F(MainWindowSetup, FirstLoginCreatesTheDatabaseWithItsSystemRecord)
{
    session.unitName = QStringLiteral("城关广电站");
    QWidget login;
    login.show();
    auto window = openWindow(&login);

    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(endCount, 0);
    ASSERT_TRUE(session.subscribers);
    RecordDb &db = *session.subscribers;
    ASSERT_EQ(db.recordCount(), 1);
    db.first();
    EXPECT_EQ(db.date(sub::Rollover), clock.now());
    EXPECT_TRUE(db.text(sub::Name).isEmpty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("城关广电站Vendrel----当前系统计费至2009年1月5日"));

    // The empty display: no items, no tree, nothing in the detail box, no 请继续.
    EXPECT_EQ(test::MainWindowFixture::child<QComboBox>(*window, "nameChooser")->count(), 0);
    EXPECT_EQ(window->treeTopLevelCount(), 0);
    EXPECT_TRUE(test::MainWindowFixture::child<QTextEdit>(*window, "detailBox")->toPlainText().isEmpty());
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
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vendrel----当前系统计费至2008年12月1日"));
    EXPECT_EQ(session.subscribers->recordCount(), 2);
}

TEST_F(MainWindowSetup, PlacedFromTheScreenSize)
{
    auto window = openWindow();
    const QSize screen = window->screen()->size();
    EXPECT_EQ(window->geometry(), QRect(int(screen.width() * 0.1), int(screen.height() * 0.1),
                                        int(screen.width() * 0.8), int(screen.height() * 0.8)));
    const QWidget *detail = test::MainWindowFixture::child<QWidget>(*window, "detailBox");
    EXPECT_EQ(detail->geometry(), QRect(144, 82, int(screen.width() * 0.55), 400));
}

TEST_F(MainWindowSetup, ALockedDatabaseIsReportedAndLeftAlone)
{
    test::writeSubscribers(dir.path(), {{QStringLiteral("张三"), QStringLiteral("东庄")}});
    const QByteArray before = bytesOf(files::kSubscribers);
    auto otherCopy = RecordDb::open(dir.file(files::kSubscribers), ShareMode::Exclusive);
    ASSERT_TRUE(otherCopy.isOk());
    const auto refused = RecordDb::open(dir.file(files::kSubscribers), ShareMode::Exclusive);
    ASSERT_FALSE(refused.isOk());
    prompts.expectMessage(QStringLiteral("用户数据库打不开（本程序可能已在运行，或文件已损坏），程序现在结束。\r\n")
                          + refused.message());

    auto window = openWindow();

    EXPECT_TRUE(window->hasEnded());
    EXPECT_EQ(endCount, 1);
    EXPECT_FALSE(session.subscribers);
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
    main.write(QByteArray(8192, '\x17'));
    main.close();
    const QByteArray before = bytesOf(files::kSubscribers);
    const QByteArray memoBefore = bytesOf(files::kSubscribersMemo);
    const auto refused = RecordDb::open(dir.file(files::kSubscribers), ShareMode::Exclusive);
    ASSERT_FALSE(refused.isOk());
    prompts.expectMessage(QStringLiteral("用户数据库打不开（本程序可能已在运行，或文件已损坏），程序现在结束。\r\n")
                          + refused.message());

    auto window = openWindow();

    EXPECT_EQ(endCount, 1);
    EXPECT_EQ(bytesOf(files::kSubscribers), before);
    EXPECT_EQ(bytesOf(files::kSubscribersMemo), memoBefore);
}

TEST_F(MainWindowSetup, ClosingTheWindowSaysGoodbyeAndDeletesTheScratchLists)
{
    struct Case {
        const char *how;
        QString goodbye;
        std::function<void(MainWindow &)> close;
    };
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
        RecordDb::removeFiles(dir.file(files::kSubscribers));
        test::writeSubscribers(dir.path(), {{QStringLiteral("张三"), QStringLiteral("东庄")}});
        for (const QString &name : files::scratchLists())
            ASSERT_TRUE(RecordDb::create(dir.file(name), subscriberFields(), clock.now()).isOk());
        auto window = openWindow();
        window->show();
        prompts.expectMessage(c.goodbye);

        c.close(*window);

        prompts.verify();
        EXPECT_EQ(endCount, 1);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(session.subscribers);
        for (const QString &name : files::scratchLists()) {
            EXPECT_FALSE(QFile::exists(dir.file(name))) << name.toStdString();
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
    ASSERT_TRUE(tray);
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window->isMinimized());
    emit tray->activated(QSystemTrayIcon::Context); // only a click toggles
    EXPECT_TRUE(window->isMinimized());
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(MainWindowSetup, MenusCarryEveryItemAndOnlyConnectedOnesAreEnabled)
{
    auto window = openWindow();
    struct Item {
        const char *name;
        const char *caption;
        bool enabled;
    };
    const Item items[] = {
        {"actRefresh", "&U.刷新显示", true},
        {"actMonthlyRollover", "&L.月租结转", false},
        {"actPrintSettings", "&B.打印设置", true},
        {"actCloseProgram", "&I.关闭程序", true},
        {"actRegisterVillage", "&Z.注册村名", true},
        {"actNewSubscriber", "&O.新增用户", true},
        {"actModifySubscriber", "&P.修改资料", true},
        {"actDeleteSubscriber", "&A.删除用户", true},
        {"actCashPayment", "&S.缴纳现金", false},
        {"actOneOffPayment", "&D.一次缴付", false},
        {"actCollectionVisit", "&F.催收通知", false},
        {"actSearch", "&G.项目查找", true},
        {"actRecordsOfHousehold", "&M.本户", true},
        {"actRecordsOfToday", "&A.本日", true},
        {"actRecordsOfMonth", "&F.本月", true},
        {"actRecordsAll", "&N.全部", true},
        {"actNoteWrite", "&V.记", false},
        {"actNoteRead", "&I.读", false},
        {"actPaidUntilQuery", "&B.收视截止", true},
        {"actGeneralLedger", "&K.打开总帐", false},
        {"actSortByAddress", "&S.按址排列", true},
        {"actSuspend", "&P.报停", false},
        {"actReopen", "&B.开通", false},
        {"actNewYearRollover", "&X.新年结转", false},
        {"actFloppyExport", "&A.导入软盘", false},
        {"actFloppyImport", "&U.软盘导入", false},
        {"actSubscriberList", "&V.列出清单", true},
        {"actReceiptOne", "&U.一户(交费后,补打收据)", false},
        {"actReceiptsMany", "&D.多户(交费前,可代收据)", false},
        {"actNoticeOne", "&S.一户", false},
        {"actNoticesMany", "&K.多户", false},
        {"actStartPrinting", "&M.打印开始", true},
        {"actAbout", "&G.软件说明", true},
        {"tbRefresh", "刷新显示", true},
        {"tbNewSubscriber", "添加用户", true},
        {"tbMonthlyRollover", "结转月租", false},
        {"tbCashPayment", "用户交费", false},
        {"tbStartPrinting", "开始打印", true},
        {"tbSubscriberList", "用户清单", true},
        {"tbOnDemandBackup", "数据备份", false},
        {"tbCloseProgram", "退出程序", true},
        {"popCashPayment", "本户交费", false},
        {"popUndoPayment", "取消交费", false},
        {"popRecordsOfHousehold", "交费记录", true},
        {"popVillageTotal", "本村合计", false},
        {"popUnregisterVillage", "注销村名", true},
    };
    for (const Item &item : items) {
        const QAction *action = window->findChild<QAction *>(QLatin1String(item.name));
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(item.caption)) << item.name;
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.name;
    }

    // Menu titles in order, and the first menu's items in order.
    QStringList titles;
    for (const QAction *a : window->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&Q.程序运行", "&W.增减用户", "&E.用户缴费", "&R.其他功能", "&T.资料打印",
                                   "&Y.关于软件"}));
    QStringList program;
    for (const QAction *a : test::MainWindowFixture::child<QMenu>(*window, "menuProgram")->actions())
        program << a->text();
    EXPECT_EQ(program, (QStringList{"&U.刷新显示", "&L.月租结转", "&B.打印设置", "&I.关闭程序"}));

    // Toolbar: eight buttons in order with their hints, gaps between them.
    QStringList captions;
    QStringList hints;
    int gaps = 0;
    for (QAction *a : test::MainWindowFixture::child<QToolBar>(*window, "toolBar")->actions()) {
        if (a->text().isEmpty()) {
            ++gaps;
            continue;
        }
        captions << a->text();
        hints << a->toolTip();
    }
    EXPECT_EQ(captions, (QStringList{"刷新显示", "添加用户", "结转月租", "用户交费", "开始打印", "用户清单", "数据备份",
                                     "退出程序"}));
    // 开始打印 has no hint of its own (an action's hint defaults to its caption).
    EXPECT_EQ(hints, (QStringList{"刷新程序界面", "添加新用户", "对用户的应缴收视费进行核算", "用户交费", "开始打印",
                                  "全部用户清单", "随时可备份但会对上次备份复盖", "关闭程序"}));
    EXPECT_EQ(gaps, 7);

    // The pop-up menu: five items with lines between them.
    QStringList popup;
    for (const QAction *a : window->commands().treeMenu()->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(popup, (QStringList{"本户交费", "-", "取消交费", "-", "交费记录", "-", "本村合计", "-", "注销村名"}));
    EXPECT_EQ(window->commands().treeMenu()->title(), QStringLiteral("右击"));
}

TEST_F(MainWindowSetup, TheStartPrintingButtonShowsNoHoverHint)
{
    auto window = openWindow();
    window->show();
    auto *toolBar = test::MainWindowFixture::child<QToolBar>(*window, "toolBar");
    const auto hover = [&](const char *action) {
        QWidget *button = toolBar->widgetForAction(test::MainWindowFixture::child<QAction>(*window, action));
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &event);
        const bool shown = QToolTip::isVisible();
        QToolTip::hideText();
        return shown;
    };
    EXPECT_FALSE(hover("tbStartPrinting"));
    EXPECT_TRUE(hover("tbRefresh"));
}

TEST_F(MainWindowSetup, RightClickOnTheTreePopsUpTheMenu)
{
    auto window = openWindow();
    window->show();
    auto *tree = test::MainWindowFixture::child<QTreeView>(*window, "villageTree");
    emit tree->customContextMenuRequested(QPoint(10, 10));
    QMenu *menu = window->commands().treeMenu();
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST_F(MainWindowSetup, AboutWindowHasItsDescriptionAndADisabledUpdateLink)
{
    auto window = openWindow();
    QString link;
    bool linkEnabled = true;
    QString description;
    NextModal readAbout([&](QWidget *about) {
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
    EXPECT_EQ(session.windowMode, mode::About);
    EXPECT_EQ(link, QStringLiteral("软件更新 "));
    EXPECT_FALSE(linkEnabled);
    EXPECT_FALSE(description.isEmpty());
}
