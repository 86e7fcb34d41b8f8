#include "subscribers/villagetree.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

TreeItem village(const QString &name)
{
    return VillageTree::villageItem(name);
}

TreeItem subscriber(const QString &name, int record)
{
    return {name, 1, treeimage::Subscriber, treeimage::SubscriberSelected, record};
}

std::vector<AddressEntry> entries()
{
    return {
        {1, QString(), QString()}, // system record
        {2, QStringLiteral("张三"), QStringLiteral("东庄新村3号")},
        {3, QStringLiteral("李四"), QStringLiteral("西庄")},
        {4, QStringLiteral("王五"), QStringLiteral("城关镇")},
        {5, QStringLiteral("赵六"), QStringLiteral("东庄东庄")},
        {6, QStringLiteral("Ab"), QStringLiteral("abc村")},
    };
}

} // namespace

TEST(VillageTree, GroupsSubscribersByVillageInRegistryAndRecordOrder)
{
    const VillageTree tree = VillageTree::build(
        {QStringLiteral("西庄"), QStringLiteral("东庄"), QStringLiteral("东庄新村"), QStringLiteral("南坡")},
        entries());
    const std::vector<TreeItem> expected = {
        village(QStringLiteral("西庄")),   subscriber(QStringLiteral("李四"), 3),
        village(QStringLiteral("东庄")),   subscriber(QStringLiteral("张三"), 2),
        subscriber(QStringLiteral("赵六"), 5), // twice in the address, once in the tree
        village(QStringLiteral("东庄新村")), subscriber(QStringLiteral("张三"), 2), // in two villages
        village(QStringLiteral("南坡")),   // no subscribers
    };
    EXPECT_EQ(tree.items(), expected);
    EXPECT_EQ(tree.villageCount(), 4);
    EXPECT_EQ(tree.childCount(1), 2);
    EXPECT_EQ(tree.childCount(3), 0);
    EXPECT_EQ(tree.villageOf(4), 1);
    EXPECT_EQ(tree.villageOf(2), 1);
    // 王五 (城关镇) and Ab (abc村: case differs from "ABC") are in no village.
}

TEST(VillageTree, MembershipIsCaseSensitive)
{
    const VillageTree tree = VillageTree::build({QStringLiteral("ABC"), QStringLiteral("abc")}, entries());
    const std::vector<TreeItem> expected = {village(QStringLiteral("ABC")), village(QStringLiteral("abc")),
                                            subscriber(QStringLiteral("Ab"), 6)};
    EXPECT_EQ(tree.items(), expected);
}

TEST(VillageTree, NoVillagesGiveAnEmptyTree)
{
    EXPECT_TRUE(VillageTree::build({}, entries()).isEmpty());
}

TEST(VillageTree, FindsByTheThreeMatchRules)
{
    const VillageTree tree(std::vector<TreeItem>{
        village(QStringLiteral("东庄")), subscriber(QStringLiteral("张三丰"), 2), subscriber(QStringLiteral("abc"), 3),
        village(QStringLiteral("西庄")), subscriber(QStringLiteral("张三"), 4), subscriber(QStringLiteral("ABCD"), 5)});
    struct Case {
        const char *text;
        int start;
        TreeMatch match;
        bool exactCase;
        int expected;
    };
    const Case cases[] = {
        {"张三", 0, TreeMatch::BeginsWith, false, 1}, // the longer earlier name is found first
        {"张三", 2, TreeMatch::BeginsWith, false, 4}, // start is inclusive
        {"张三", 4, TreeMatch::BeginsWith, false, 4},
        {"张三", 0, TreeMatch::Equal, false, 4},
        {"三", 0, TreeMatch::Contains, false, 1},
        {"三", 0, TreeMatch::BeginsWith, false, -1},
        {"ABC", 0, TreeMatch::BeginsWith, false, 2}, // upper case on both sides
        {"abc", 0, TreeMatch::BeginsWith, true, 2},
        {"ABC", 0, TreeMatch::BeginsWith, true, 5},
        {"abcd", 0, TreeMatch::Equal, false, 5},
        {"abcd", 0, TreeMatch::Equal, true, -1},
        {"庄", 0, TreeMatch::Contains, true, 0},
        {"北庄", 0, TreeMatch::Contains, false, -1},
        {"东", 9, TreeMatch::BeginsWith, false, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tree.find(QString::fromUtf8(c.text), c.start, c.match, c.exactCase), c.expected)
            << c.text << " from " << c.start;
}

TEST(VillageTree, AppendsAndRemovesNodes)
{
    VillageTree tree = VillageTree::build({QStringLiteral("东庄"), QStringLiteral("西庄")}, entries());
    tree.appendVillage(QStringLiteral("北山"));
    EXPECT_EQ(tree.items().back(), village(QStringLiteral("北山")));
    EXPECT_EQ(tree.villageCount(), 3);

    tree.remove(0); // 东庄 with its two subscribers
    const std::vector<TreeItem> expected = {village(QStringLiteral("西庄")), subscriber(QStringLiteral("李四"), 3),
                                            village(QStringLiteral("北山"))};
    EXPECT_EQ(tree.items(), expected);
    tree.remove(1); // a subscriber node alone
    EXPECT_EQ(tree.childCount(0), 0);
    tree.remove(7); // nothing there
    EXPECT_EQ(tree.items().size(), 2u);
    EXPECT_EQ(tree.find(QStringLiteral("北山"), 0, TreeMatch::Equal), 1); // searches see the change
}

// A record is found at its first row, through an index kept with the items.
TEST(VillageTree, FindsTheFirstRowOfARecordAlsoAfterChanges)
{
    VillageTree tree = VillageTree::build(
        {QStringLiteral("东庄新村"), QStringLiteral("东庄"), QStringLiteral("西庄")}, entries());
    // 东庄新村: 张三(2); 东庄: 张三(2), 赵六(5); 西庄: 李四(3)
    const struct {
        int record, row;
    } before[] = {{2, 1}, {5, 4}, {3, 6}, {4, -1}, {1, -1}, {99, -1}};
    for (const auto &c : before)
        EXPECT_EQ(tree.findRecord(c.record), c.row) << c.record;
    tree.remove(0); // 东庄新村: 张三 is now first under 东庄
    EXPECT_EQ(tree.findRecord(2), 1);
    EXPECT_EQ(tree.findRecord(3), 4);
}

// A tree read from its cache shares the list's copy of every name it shows, also
// for a household under two villages and villages not in record order.
TEST(VillageTree, SharesTheNamesOfTheListWhereTheyAreEqual)
{
    VillageTree tree(std::vector<TreeItem>{village(QStringLiteral("东庄")), subscriber(QStringLiteral("张三"), 2),
                                           subscriber(QStringLiteral("旧名"), 3), subscriber(QStringLiteral("李四"), 9),
                                           village(QStringLiteral("西庄")), subscriber(QStringLiteral("王五"), 4),
                                           subscriber(QStringLiteral("张三"), 2)});
    const std::vector<int> records{2, 3, 4};
    // Read from the file, so each name is a copy of its own.
    const QStringList names{QString::fromUtf8("张三"), QString::fromUtf8("新名"), QString::fromUtf8("王五")};
    tree.shareNames(records, names);
    EXPECT_EQ(tree.items()[1].text.constData(), names[0].constData());
    EXPECT_EQ(tree.items()[6].text.constData(), names[0].constData());
    EXPECT_EQ(tree.items()[5].text.constData(), names[2].constData());
    EXPECT_EQ(tree.items()[2].text, QStringLiteral("旧名")); // another name stays as the tree has it
    EXPECT_EQ(tree.items()[3].text, QStringLiteral("李四")); // record 9 is not in the list
}

TEST(VillageTree, WellFormedTreesStartWithAVillage)
{
    EXPECT_TRUE(VillageTree::isWellFormed({}));
    EXPECT_TRUE(VillageTree::isWellFormed({village("a"), subscriber("b", 2)}));
    EXPECT_FALSE(VillageTree::isWellFormed({subscriber("b", 2)}));
    EXPECT_FALSE(VillageTree::isWellFormed({village("a"), subscriber("b", 0)}));
    EXPECT_FALSE(VillageTree::isWellFormed({village("a"), {QStringLiteral("b"), 2, 2, 3, 4}}));
    EXPECT_FALSE(VillageTree::isWellFormed({{QStringLiteral("a"), 0, 2, 3, 0}}));
}
