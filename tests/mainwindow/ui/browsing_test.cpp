#include "mainwindow/ui/browsingfixture.h"

#include "mainwindow/mainframe.h"
#include "mainwindow/ui/commandmap.h"
#include "printing/ui/pdftools.h"
#include "printing/ui/qtprinter.h"
#include "storage/datafiles.h"
#include "subscribers/maintenance.h"
#include "subscribers/treecache.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>
#include <QPushButton>
#include <QSet>
#include <QApplication>
#include <QKeyEvent>
#include <QTreeView>

using namespace vendrel;

namespace {

// Records 2..6. 张三 lives in two villages, 王五 in none; 张三丰 comes first and
// begins with 张三.
const std::vector<test::Household> kHouseholds = {
    {QStringLiteral("张三丰"), QStringLiteral("东庄1号"), QStringLiteral("0007"), 13900000001LL},
    {QStringLiteral("张三"), QStringLiteral("东庄新村2号"), QStringLiteral("0012"), 5551234},
    {QStringLiteral("李四"), QStringLiteral("西庄"), QStringLiteral("A12"), 0},
    {QStringLiteral("王五"), QStringLiteral("城关镇"), QStringLiteral("12"), 0},
    {QStringLiteral("赵六"), QStringLiteral("西庄南头"), QStringLiteral("0120"), 0},
};


const QStringList kVillages = {QStringLiteral("东庄"), QStringLiteral("东庄新村"), QStringLiteral("西庄")};

class Browsing : public test::BrowsingFixture {
protected:
    void SetUp() override
    {
        test::writeSubscribers(dir.path(), kHouseholds);
        test::writeVillages(dir.path(), kVillages);
    }

    // The state the files are in, read as the window reads it.
    TreeStamp stampNow() const
    {
        const QString villages = dir.file(files::kVillages);
        if (window)
            return *readTreeStamp(window->office().subscribers(), fs, villages);
        auto db = RecordDb::open(dir.file(files::kSubscribers));
        EXPECT_TRUE(db.isOk());
        return *readTreeStamp(**db, fs, villages);
    }

    // The run ends; the next one starts from the files alone.
    void restart()
    {
        window.reset();
    }

    QStringList treeTexts() const
    {
        QStringList texts;
        for (int v = 0; v < tree->model()->rowCount(); ++v) {
            const QModelIndex village = tree->model()->index(v, 0);
            texts << village.data().toString();
            for (int c = 0; c < tree->model()->rowCount(village); ++c)
                texts << QStringLiteral("  ") + tree->model()->index(c, 0, village).data().toString();
        }
        return texts;
    }
};

// A tree no rebuild makes, to tell a cache that was read.
const VillageTree kMarkedTree({VillageTree::villageItem(QStringLiteral("缓存村")),
                               {QStringLiteral("李四"), 1, treeimage::Subscriber, treeimage::SubscriberSelected, 4}});

const QStringList kExpectedTree = {
    QStringLiteral("东庄"),   QStringLiteral("  张三丰"), QStringLiteral("  张三"),
    QStringLiteral("东庄新村"), QStringLiteral("  张三"),
    QStringLiteral("西庄"),   QStringLiteral("  李四"),   QStringLiteral("  赵六"),
};

} // namespace

TEST_F(Browsing, FirstDisplayShowsTheFirstSubscriber)
{
    open();
    ASSERT_EQ(names->count(), 5);
    EXPECT_EQ(numbers->itemText(1), QStringLiteral("0012"));
    EXPECT_EQ(names->itemData(4).toInt(), 6); // item value = record number
    EXPECT_EQ(numbers->itemData(4).toInt(), 6);
    expectShowing(2);
    EXPECT_EQ(detail->toPlainText(), QStringLiteral("\n东庄1号\n\n\n13900000001\n\n\n0007\n\n\n0\n\n\n100年1月1日\n\n\n"
                                                    "100年1月1日\n\n\n0\n\n\n"));
    EXPECT_EQ(treeTexts(), kExpectedTree);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(window->focusWidget(), names);
    for (const char *name : {"nameCaption", "numberCaption", "captionAddress", "captionRemarks"})
        EXPECT_TRUE(child<QLabel>(*window, name)->isVisible()) << name;
    EXPECT_EQ(child<QLabel>(*window, "captionInstallDate")->geometry().topLeft(), QPoint(167, 273));
    // The detail box stands where a refresh puts it, clear of the caption labels.
    EXPECT_EQ(detail->geometry(), QRect(237, 82, window->screen()->size().width() / 2, 400));
    for (const QLabel *caption : window->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^caption"))))
        EXPECT_FALSE(caption->geometry().intersects(detail->geometry())) << caption->objectName().toStdString();
    EXPECT_EQ(names->geometry(), QRect(352, 58, 152, 24));
    EXPECT_EQ(tree->geometry(), QRect(8, 82, 136, 400));
}

TEST_F(Browsing, ByName)
{
    open();
    names->setCurrentIndex(1); // 张三
    expectShowing(3);
    // A pick highlights the household's own node (the first of its two).
    EXPECT_EQ(tree->currentIndex(), treeIndex(0, 1));
    EXPECT_TRUE(previous->isEnabled()); // the step buttons follow every selection

    names->lineEdit()->selectAll();
    test::typeText(names, QStringLiteral("李")); // no exact match: nothing changes
    expectShowing(3);
    test::typeText(names, QStringLiteral("四"));
    expectShowing(4);
    EXPECT_EQ(tree->currentIndex(), treeIndex(2, 0));

    // A typed name highlights the first item beginning with it: 张三丰, listed earlier.
    names->lineEdit()->selectAll();
    test::typeText(names, QStringLiteral("张三"));
    expectShowing(3);
    EXPECT_EQ(tree->currentIndex(), treeIndex(0, 0));

    names->setCurrentIndex(3); // 王五 is in no village: the tree has no current item
    expectShowing(5);
    EXPECT_FALSE(tree->currentIndex().isValid());
}

TEST_F(Browsing, ClickingTheTreeItemTheNameHighlightedShowsIt)
{
    open();
    names->lineEdit()->selectAll();
    test::typeText(names, QStringLiteral("张三")); // 张三, with 张三丰 highlighted in the tree
    expectShowing(3);
    emit tree->clicked(tree->currentIndex()); // no change of the current item
    expectShowing(2);
    emit tree->clicked(tree->currentIndex()); // a second click on what is shown changes nothing
    expectShowing(2);

    // The pop-up menu acts on the household shown: a right-click on the node a typed
    // name highlighted for another household shows that node's household first.
    names->lineEdit()->selectAll();
    test::typeText(names, QStringLiteral("张三"));
    expectShowing(3);
    emit tree->customContextMenuRequested(tree->visualRect(tree->currentIndex()).center());
    window->commands().treeMenu()->hide();
    expectShowing(2);
}

TEST_F(Browsing, ByNumberTypedDigitsAndEnter)
{
    open();
    // The box shows 0007; typing A0012 makes 0007A0012, no item, but the digits 0012
    // were collected (the letter was not) and Enter selects exactly "0012".
    numbers->setFocus();
    numbers->lineEdit()->end(false);
    test::typeText(numbers, QStringLiteral("A0012"));
    expectShowing(2);
    EXPECT_EQ(child<QLineEdit>(*window, "digitBox")->text(), QStringLiteral("0012"));
    test::typeKey(numbers, Qt::Key_Return);
    expectShowing(3);
    EXPECT_TRUE(child<QLineEdit>(*window, "digitBox")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(*window, "digitBox")->isHidden());

    // Leading zeros count: 12 and 0120 are other subscribers.
    numbers->lineEdit()->end(false);
    test::typeText(numbers, QStringLiteral("x12"));
    test::typeKey(numbers, Qt::Key_Enter);
    expectShowing(5);

    numbers->lineEdit()->selectAll();
    test::typeText(numbers, QStringLiteral("A12")); // an exact text selects at once
    expectShowing(4);
    numbers->setCurrentIndex(4); // picking from the list
    expectShowing(6);
}

TEST_F(Browsing, FromTheTree)
{
    open();
    tree->setCurrentIndex(treeIndex(1, 0)); // 张三 under 东庄新村
    expectShowing(3);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());

    tree->setCurrentIndex(treeIndex(2)); // a village: nothing shown, no list item of that name
    EXPECT_TRUE(detail->toPlainText().isEmpty());
    EXPECT_EQ(names->currentIndex(), -1);
    EXPECT_EQ(numbers->currentIndex(), -1);
    EXPECT_EQ(window->office().currentRecord(), 3);

    tree->setCurrentIndex(treeIndex(0, 0)); // the first subscriber
    expectShowing(2);
    EXPECT_FALSE(previous->isEnabled());
    tree->setCurrentIndex(treeIndex(2, 1)); // 赵六, the last record
    expectShowing(6);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
}

TEST_F(Browsing, StepsStopAtBothEnds)
{
    open();
    for (int record = 3; record <= 6; ++record) {
        next->click();
        expectShowing(record);
        EXPECT_TRUE(previous->isEnabled());
        EXPECT_EQ(next->isEnabled(), record < 6);
    }
    next->click(); // disabled at the end: nothing moves
    expectShowing(6);
    previous->click();
    expectShowing(5);
    EXPECT_TRUE(next->isEnabled());
    for (int i = 0; i < 5; ++i)
        previous->click();
    expectShowing(2);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
}

TEST_F(Browsing, ASingleSubscriberDisablesBothStepButtons)
{
    RecordDb::removeFiles(dir.file(files::kSubscribers));
    test::writeSubscribers(dir.path(), {kHouseholds.front()});
    open();
    expectShowing(2);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    tree->setCurrentIndex(treeIndex(0, 0));
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
}

TEST_F(Browsing, TreeCacheIsWrittenAfterARebuildAndReadWhileCurrent)
{
    open();
    const TreeStamp stamp = stampNow();
    const auto saved = loadTreeCache(fs, dir.file(files::kTreeCache), stamp);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->items().size(), 8u);
    restart();

    // A cache stamped with the state of the files is shown as it is.
    ASSERT_TRUE(saveTreeCache(fs, dir.file(files::kTreeCache), kMarkedTree, stamp));
    open();
    EXPECT_EQ(treeTexts(), (QStringList{QStringLiteral("缓存村"), QStringLiteral("  李四")}));
    tree->setCurrentIndex(treeIndex(0, 0));
    expectShowing(4);
}

TEST_F(Browsing, ASubscriberAddedWithoutLeavingAnyWindowIsInTheTreeAfterARestart)
{
    open();
    SubscriberForm form;
    form.name = QStringLiteral("新户");
    form.address = QStringLiteral("西庄北头");
    ASSERT_EQ(addSubscriber(window->office().subscribers(), form, fs, dir.file(files::kVillages),
                            {QStringLiteral("管理员"), clock.now()})
                  .outcome,
              EditOutcome::Written);
    restart(); // as after a crash: nothing but the files
    open();
    EXPECT_EQ(treeTexts().mid(5), (QStringList{QStringLiteral("西庄"), QStringLiteral("  李四"),
                                                QStringLiteral("  赵六"), QStringLiteral("  新户")}));
}

TEST_F(Browsing, ACacheStampedWithAnotherStateIsRebuilt)
{
    const TreeStamp now = stampNow();
    struct Case {
        const char *what;
        TreeStamp stamp;
    };
    const Case cases[] = {
        {"an older change counter", {now.pairIdentity, now.changeCounter - 1, now.villagesDigest}},
        {"another pair", {QByteArrayLiteral("another pair"), now.changeCounter, now.villagesDigest}},
        {"another pz.ini", {now.pairIdentity, now.changeCounter, QByteArray(32, 'x')}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(saveTreeCache(fs, dir.file(files::kTreeCache), kMarkedTree, c.stamp));
        open();
        EXPECT_EQ(treeTexts(), kExpectedTree);
        EXPECT_TRUE(loadTreeCache(fs, dir.file(files::kTreeCache), stampNow())) << "stamped anew";
        restart();
    }

    // A village registered since the cache was written shows after a refresh.
    open();
    test::writeVillages(dir.path(), {QStringLiteral("城关")});
    window->refreshDisplay();
    EXPECT_EQ(treeTexts().mid(8), (QStringList{QStringLiteral("城关"), QStringLiteral("  王五")}));
}

TEST_F(Browsing, ShortOrDamagedCacheIsRebuilt)
{
    const QByteArray contents[] = {QByteArray(), QByteArray("V"), QByteArray(300, '\x5a'),
                                   encodeTreeCache({stampNow(), VillageTree::build(kVillages, {}).items()})->left(20)};
    for (const QByteArray &content : contents) {
        SCOPED_TRACE(content.size());
        ASSERT_TRUE(fs.writeAll(dir.file(files::kTreeCache), content));
        open();
        EXPECT_EQ(treeTexts(), kExpectedTree);
        const auto rewritten = loadTreeCache(fs, dir.file(files::kTreeCache), stampNow());
        ASSERT_TRUE(rewritten);
        EXPECT_EQ(rewritten->items().size(), 8u);
        restart();
    }
}

TEST_F(Browsing, AStaleCacheEntryShowsNothingRatherThanFailing)
{
    const VillageTree cached({VillageTree::villageItem(QStringLiteral("东庄")),
                              {QStringLiteral("已删除"), 1, treeimage::Subscriber, treeimage::SubscriberSelected, 99}});
    ASSERT_TRUE(saveTreeCache(fs, dir.file(files::kTreeCache), cached, stampNow()));
    open();
    tree->setCurrentIndex(treeIndex(0, 0));
    EXPECT_TRUE(detail->toPlainText().isEmpty());
}

TEST_F(Browsing, SummaryLayoutAndBackToTheSubscriber)
{
    open();
    window->stage().showSummary(QStringLiteral("总帐"), {});
    EXPECT_EQ(detail->toPlainText(), QStringLiteral("总帐"));
    for (const char *name : {"nameCaption", "nameChooser", "numberCaption", "numberChooser", "captionAddress",
                             "captionRemarks", "previousButton", "nextButton"})
        EXPECT_FALSE(child<QWidget>(*window, name)->isVisible()) << name;
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(detail->isVisible());

    child<QWidget>(*window, "ledgerDetailButton2")->show();
    tree->setCurrentIndex(treeIndex(2, 0)); // a subscriber picked in the tree brings it all back
    expectShowing(4);
    for (const char *name : {"nameChooser", "captionArrears", "previousButton", "nextButton"})
        EXPECT_TRUE(child<QWidget>(*window, name)->isVisible()) << name;
    EXPECT_FALSE(child<QWidget>(*window, "ledgerDetailButton2")->isVisible());
}

TEST_F(Browsing, PrintingASubscriberPrintsEachCaptionWithItsValue)
{
    open();
    const QString folder = dir.file(QtPrinter::pdfFolderName());
    const auto printed = [&](const QString &stamp) {
        const QString pdf = QDir(folder).filePath(stamp + QStringLiteral(".pdf"));
        prompts.expectMessage(QStringLiteral("没有找到打印机，打印内容已保存为文件：\n") + QDir::toNativeSeparators(pdf),
                              PromptIcon::Information);
        child<QAction>(*window, "actStartPrinting")->trigger();
        test::pdfForALook(pdf, QStringLiteral("subscriber-page-") + stamp);
        return test::pdfText(pdf, true);
    };

    names->setCurrentIndex(1); // 张三, record 3
    const QString page = printed(QStringLiteral("20090105-093000"));
    const QStringList lines = {"用户名称：张三", "单位地址：东庄新村2号", "电话号码：5551234", "用户编号：0012",
                               "付初装费：0", "初装日期：100年1月1日", "费用缴至：100年1月1日", "尚欠费用：0",
                               "附加备注："};
    qsizetype at = 0;
    for (const QString &line : lines) {
        at = page.indexOf(line, at);
        EXPECT_GE(at, 0) << line.toStdString() << " in\n" << page.toStdString();
    }

    // Any other text in the detail box is printed as it is.
    window->stage().showSummary(QStringLiteral("总帐合计"), {});
    clock.set(clock.now().addSecs(1));
    const QString summary = printed(QStringLiteral("20090105-093001"));
    EXPECT_TRUE(summary.contains(QStringLiteral("总帐合计")));
    EXPECT_FALSE(summary.contains(QStringLiteral("单位地址")));
}

TEST_F(Browsing, RefreshKeepsTheCurrentSubscriberAndRestoresTheDisplay)
{
    open();
    names->setCurrentIndex(2);
    ASSERT_TRUE(RecordDb::create(dir.file(files::kList), subscriberFields(), clock.now()).isOk());
    window->stage().showSummary(QStringLiteral("清单"), {});
    window->stage().setDetailVerticalScrollBar(true);
    child<QWidget>(*window, "nextPageButton")->show();
    child<QWidget>(*window, "receiptGrid")->show();

    child<QAction>(*window, "actRefresh")->trigger();

    expectShowing(4);
    EXPECT_FALSE(QFile::exists(dir.file(files::kList)));
    EXPECT_EQ(detail->geometry(), QRect(237, 82, window->screen()->size().width() / 2, 400));
    EXPECT_EQ(detail->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(child<QWidget>(*window, "captionPhone")->isVisible());
    EXPECT_FALSE(child<QWidget>(*window, "nextPageButton")->isVisible());
    EXPECT_FALSE(child<QWidget>(*window, "receiptGrid")->isVisible());
    EXPECT_EQ(names->count(), 5);
}

TEST_F(Browsing, RefreshWithNothingChangedKeepsListsAndTree)
{
    open();
    const QModelIndex village = treeIndex(0);
    tree->expand(village);
    names->setCurrentIndex(2);

    // Keys typed into the collection date box refresh the window each time.
    window->refreshDisplay();
    window->refreshDisplay();
    EXPECT_TRUE(tree->isExpanded(treeIndex(0))) << "the tree was built again";
    expectShowing(4);

    // A change of the database is read again.
    RecordDb &db = window->office().subscribers();
    db.go(2);
    ASSERT_TRUE(db.modify({{sub::Name, QStringLiteral("张三改")}}).isOk());
    window->refreshDisplay();
    EXPECT_TRUE(names->findText(QStringLiteral("张三改")) >= 0);
    EXPECT_EQ(treeTexts().filter(QStringLiteral("张三改")).size(), 1);
}

TEST_F(Browsing, OtherWindowsMoveTheCurrentSubscriber)
{
    open();
    window->office().setCurrentRecord(5);
    window->office().subscribers().go(1);
    window->showCurrentSubscriber();
    expectShowing(5);

    // A subscriber added elsewhere shows after the refresh.
    ASSERT_TRUE(window->office().subscribers().add({{sub::Name, QStringLiteral("新户")}, {sub::Address, QStringLiteral("东庄")}}).isOk());
    window->office().setCurrentRecord(7);
    window->refreshDisplay();
    EXPECT_EQ(names->currentText(), QStringLiteral("新户"));
    EXPECT_EQ(window->office().subscribers().recNo(), 7);
}

TEST_F(Browsing, TreeNodesChangedByTheRegistryCommands)
{
    open();
    window->appendVillageNode(QStringLiteral("北山"));
    EXPECT_EQ(window->treeTopLevelCount(), 4);
    EXPECT_EQ(treeTexts().last(), QStringLiteral("北山"));

    tree->setCurrentIndex(treeIndex(0, 1));
    TreeSelection selected = window->selectedTreeNode();
    EXPECT_TRUE(selected.any);
    EXPECT_TRUE(selected.isSubscriber);
    EXPECT_FALSE(selected.hasChildren);
    EXPECT_EQ(selected.text, QStringLiteral("张三"));

    tree->setCurrentIndex(treeIndex(3));
    selected = window->selectedTreeNode();
    EXPECT_FALSE(selected.isSubscriber);
    EXPECT_FALSE(selected.hasChildren);
    EXPECT_EQ(selected.text, QStringLiteral("北山"));
    window->removeSelectedTreeNode();
    EXPECT_EQ(window->treeTopLevelCount(), 3);
    EXPECT_EQ(treeTexts(), kExpectedTree);
}

namespace {

// The client area as the operator sees it: the named widgets shown in it lie
// inside it and clear of each other, and the picture is not blank. With
// VENDREL_RENDER_DIR set the picture is kept there as picture.png for a look.
void expectLaidOut(QWidget &window, const QString &picture)
{
    SCOPED_TRACE(picture.toStdString());
    auto *area = window.findChild<QWidget *>(QStringLiteral("clientArea"));
    ASSERT_NE(area, nullptr);
    QList<QWidget *> shown;
    for (QWidget *w : area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && !w->objectName().isEmpty())
            shown << w;
    EXPECT_GE(shown.size(), 4);
    for (int i = 0; i < shown.size(); ++i) {
        const std::string name = shown[i]->objectName().toStdString();
        EXPECT_TRUE(area->rect().contains(shown[i]->geometry())) << name << " leaves the window";
        for (int j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << name << " overlaps " << shown[j]->objectName().toStdString();
    }

    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Text drawn with anti-aliasing gives many shades; an empty or unpainted window a few.
    QSet<QRgb> shades;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            shades.insert(image.pixel(x, y));
    EXPECT_GT(shades.size(), 16);

    const QString out = qEnvironmentVariable("VENDREL_RENDER_DIR");
    if (!out.isEmpty())
        EXPECT_TRUE(image.save(QDir(out).filePath(picture + QStringLiteral(".png"))));
}

} // namespace

// The window takes 80% of the screen while its controls sit at fixed places that
// need a 1024 x 768 screen; the offscreen platform's screen is 800 x 600, so the
// window is given the size it has on the smallest screen it is laid out for.
TEST_F(Browsing, Render)
{
    settings.unitName = QStringLiteral("城关广电站");
    open();
    window->resize(mainGeometry(QSize(1024, 768)).window.size());
    tree->expandAll();
    names->setCurrentIndex(1);
    window->refreshDisplay();
    expectLaidOut(*window, QStringLiteral("mainwindow-refreshed"));
    EXPECT_TRUE(detail->toPlainText().contains(kHouseholds[1].address));

    window->stage().showSummary(QStringLiteral("\r\n  总帐\r\n"), {});
    for (int i = 1; i <= 4; ++i)
        child<QWidget>(*window, QStringLiteral("ledgerDetailButton%1").arg(i).toLatin1().constData())->show();
    expectLaidOut(*window, QStringLiteral("mainwindow-summary"));
}
