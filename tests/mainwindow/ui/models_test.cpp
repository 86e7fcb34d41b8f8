// The main window's item models under QAbstractItemModelTester, through every change
// the window makes to them.

#include "mainwindow/ui/choosermodel.h"
#include "mainwindow/ui/villagetreemodel.h"
#include "support/ui/modelcheck.h"

#include <QPersistentModelIndex>
#include <gtest/gtest.h>

using namespace vendrel;

namespace {

TEST(ChooserModel, FillsClearsAndRefillsConsistently)
{
    ChooserModel model;
    // Attached while the model is still empty, so the filling, clearing and refilling all happen
    // under its eyes.
    test::ModelCheck check(&model);
    // The two lists are matched by position: the first 张三 is record 2, the second record 4.
    model.setItems({QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("张三")}, {2, 3, 4});
    ASSERT_EQ(model.rowCount(), 3);
    // Repeated texts stay apart by their record numbers.
    EXPECT_EQ(model.index(2).data(ChooserModel::RecordRole).toInt(), 4);
    EXPECT_EQ(model.index(2).data(Qt::EditRole).toString(), QStringLiteral("张三"));
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    // An empty name still makes an item of its own and keeps its record number.
    model.setItems({QString()}, {7});
    EXPECT_EQ(model.index(0).data(ChooserModel::RecordRole).toInt(), 7);
}

// Seven items: three villages and four subscribers. Each address begins with a village name, and
// the subscribers come to stand under that village, one each in 东庄 and 西庄 and two in 南庄.
VillageTree threeVillages()
{
    return VillageTree::build({QStringLiteral("东庄"), QStringLiteral("西庄"), QStringLiteral("南庄")},
                              {{2, QStringLiteral("张三"), QStringLiteral("东庄1号")},
                               {3, QStringLiteral("李四"), QStringLiteral("西庄2号")},
                               {4, QStringLiteral("王五"), QStringLiteral("南庄3号")},
                               {5, QStringLiteral("赵六"), QStringLiteral("南庄4号")}});
}

TEST(VillageTreeModel, BuildAppendAndRemoveKeepTheModelConsistent)
{
    VillageTreeModel model;
    test::ModelCheck check(&model);
    model.setTree(threeVillages());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowCount(model.index(2, 0)), 2);
    // Goes through all seven items, villages and subscribers alike, converting the number to an
    // index and back.
    for (int item = 0; item < int(model.tree().items().size()); ++item)
        EXPECT_EQ(model.itemOf(model.indexOfItem(item)), item) << item;

    // The new village goes to the end, row 3, and has no children yet.
    model.appendVillage(QStringLiteral("北庄"));
    EXPECT_EQ(model.index(3, 0).data().toString(), QStringLiteral("北庄"));
    EXPECT_EQ(model.rowCount(model.index(3, 0)), 0);

    // removeItem takes the item number, not a row, so the index is converted each time; numbers
    // kept from before a removal may no longer fit.
    model.removeItem(model.itemOf(model.index(1, 0, model.index(2, 0)))); // 赵六
    EXPECT_EQ(model.rowCount(model.index(2, 0)), 1);
    model.removeItem(model.itemOf(model.index(0, 0))); // 东庄 with 张三
    // Four villages less one; 西庄 moves up to row 0.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("西庄"));
    model.setTree({});
    EXPECT_EQ(model.rowCount(), 0);
}

// A view keeps persistent indexes (its current item, its selection): unregistering
// a village (one with nobody in it) must leave those under later villages on the
// same subscriber.
TEST(VillageTreeModel, RemovingAVillageKeepsLaterItemsInPlace)
{
    VillageTreeModel model;
    test::ModelCheck check(&model);
    model.setTree(VillageTree::build({QStringLiteral("北庄"), QStringLiteral("东庄"), QStringLiteral("南庄")},
                                     {{2, QStringLiteral("张三"), QStringLiteral("东庄1号")},
                                      {3, QStringLiteral("王五"), QStringLiteral("南庄3号")}}));
    // Row 0 under the third village. The persistent index has to be taken before the removal in
    // order to be carried through it.
    const QPersistentModelIndex wangWu = model.index(0, 0, model.index(2, 0));
    ASSERT_EQ(wangWu.data(VillageTreeModel::ValueRole).toInt(), 3);
    model.removeItem(model.itemOf(model.index(0, 0)));
    ASSERT_TRUE(wangWu.isValid());
    EXPECT_EQ(wangWu.data(VillageTreeModel::ValueRole).toInt(), 3);
    // 南庄 has moved from row 2 to row 1, and the kept index must follow its parent.
    EXPECT_EQ(wangWu.parent(), model.index(1, 0));
    // Five items have become four, numbered from 0, so 王五 as the last goes from 4 to 3.
    EXPECT_EQ(model.itemOf(wangWu), 3);
}

} // namespace
