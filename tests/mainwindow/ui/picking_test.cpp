// Picking a household from the name and number lists where names and user numbers
// repeat or are empty: a pick shows exactly the household picked, whatever way it
// was made, and sets both step buttons from the position picked.
#include "mainwindow/ui/browsingfixture.h"
#include "mainwindow/ui/commandmap.h"
#include "support/ui/nextmodal.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

using namespace vendrel;

namespace {

// Records 2..5: two households named 张三 with the same number, two without a number.
const std::vector<test::Household> kHouseholds = {
    {QStringLiteral("张三"), QStringLiteral("东庄1号"), QStringLiteral("0001"), 1},
    {QStringLiteral("李四"), QStringLiteral("西庄2号"), QString(), 2},
    {QStringLiteral("张三"), QStringLiteral("西庄3号"), QStringLiteral("0001"), 3},
    {QStringLiteral("王五"), QStringLiteral("东庄4号"), QString(), 4},
};

// Ways the operator moves a list from its current item to item `to`.
using PickWay = void (*)(QComboBox *list, int to);

void bySetCurrentIndex(QComboBox *list, int to)
{
    list->setCurrentIndex(to);
}

// One arrow key press per item between, each moving the list one item on.
void byArrowKeys(QComboBox *list, int to)
{
    const int from = list->currentIndex();
    for (int at = from; at != to;) {
        at += to > from ? 1 : -1;
        test::typeKey(list, to > from ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(list->currentIndex(), at) << "the arrow key did not move the list one item";
    }
}

void byDropDownAndEnter(QComboBox *list, int to)
{
    list->showPopup();
    QAbstractItemView *view = list->view();
    view->setCurrentIndex(view->model()->index(to, 0));
    test::typeKey(view, Qt::Key_Return);
}

void byDropDownClick(QComboBox *list, int to)
{
    list->showPopup();
    QAbstractItemView *view = list->view();
    const QModelIndex item = view->model()->index(to, 0);
    view->setCurrentIndex(item);
    test::click(view->viewport(), view->visualRect(item).center());
}

struct Way {
    const char *name;
    PickWay pick;
};
const Way kWays[] = {
    {"setCurrentIndex", bySetCurrentIndex},
    {"arrow keys", byArrowKeys},
    {"drop-down and Enter", byDropDownAndEnter},
    {"drop-down click", byDropDownClick},
};

class Picking : public test::BrowsingFixture {
protected:
    void SetUp() override
    {
        test::writeSubscribers(dir.path(), kHouseholds);
        test::writeVillages(dir.path(), {QStringLiteral("东庄"), QStringLiteral("西庄")});
    }

    void expectStepButtons(bool previousEnabled, bool nextEnabled)
    {
        EXPECT_EQ(previous->isEnabled(), previousEnabled);
        EXPECT_EQ(next->isEnabled(), nextEnabled);
    }
};

} // namespace

TEST_F(Picking, EveryWayOfPickingShowsThePickedHousehold)
{
    open();
    for (const Way &way : kWays) {
        for (const char *listName : {"nameChooser", "numberChooser"}) {
            SCOPED_TRACE(std::string(way.name) + " in " + listName);
            QComboBox *list = child<QComboBox>(*window, listName);
            list->setFocus();
            // From 李四 on to the second 张三, past it to 王五 (a repeated empty number),
            // and back up over both repeats to the first 张三.
            for (const int item : {1, 2, 3, 0}) {
                way.pick(list, item);
                expectShowing(item + 2);
                expectStepButtons(item > 0, item < 3);
            }
            if (list->view()->isVisible())
                list->hidePopup();
        }
    }
}

TEST_F(Picking, TypedTextSelectsTheFirstHouseholdOfThatText)
{
    open();
    names->setCurrentIndex(3); // 王五
    names->lineEdit()->selectAll();
    test::typeText(names, QStringLiteral("张三"));
    expectShowing(2);
    expectStepButtons(false, true);

    numbers->setCurrentIndex(2); // the second 0001
    numbers->lineEdit()->selectAll();
    test::typeText(numbers, QStringLiteral("0001"));
    expectShowing(2);

    // Emptying the number box names nobody: the households without a number stay unpicked.
    numbers->setCurrentIndex(2);
    numbers->lineEdit()->selectAll();
    test::typeKey(numbers, Qt::Key_Backspace);
    EXPECT_TRUE(numbers->lineEdit()->text().isEmpty());
    EXPECT_EQ(window->office().currentRecord(), 4);
    EXPECT_EQ(detail->toPlainText(), expectedDetail(4));
}

TEST_F(Picking, ATreePickPutsTheListsOnThatVeryRecord)
{
    open();
    tree->setCurrentIndex(treeIndex(1, 1)); // 西庄: 李四, 张三 (record 4)
    expectShowing(4);
    expectStepButtons(true, true);
    next->click();
    expectShowing(5);
    expectStepButtons(true, false);
}

// The second of two households of the same name, picked from the name list: the tree
// highlights its own node, and 本户交费 from that node opens the payment window on
// it, naming its user number and address.
TEST_F(Picking, TheTreeHighlightsTheNodeOfTheHouseholdPickedAndItsMenuPaysThatOne)
{
    open();
    names->setCurrentIndex(2); // the second 张三, record 4, under 西庄
    expectShowing(4);
    EXPECT_EQ(tree->currentIndex(), treeIndex(1, 1));

    // A right-click on the highlighted node, as the mouse sends it.
    const QPoint at = tree->visualRect(tree->currentIndex()).center();
    QWidget *viewport = tree->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menuEvent);
    QMenu *menu = window->commands().treeMenu();
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    expectShowing(4);

    QStringList shown;
    test::NextModal look([&](QWidget *modal) {
        ASSERT_NE(modal, nullptr);
        for (const char *name : {"headingLabel", "userNumberLabel", "addressLabel"})
            shown << modal->findChild<QLabel *>(QLatin1String(name))->text();
        static_cast<QDialog *>(modal)->reject();
    });
    child<QAction>(*window, "popCashPayment")->trigger();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("张三开始缴费喽"), QStringLiteral("0001"), QStringLiteral("西庄3号")}));
}
