/*
 * Searches a small subscriber database and checks the list that the search leaves in a file. The
 * fixture adds four households, then a test passes criteria, the clock's time and a path to
 * writeSearchList. The result is judged from the file alone: it is reopened as a RecordDb and its
 * names, fields or values are compared. The source database must keep its current record
 * throughout, and a search without criteria must leave no file behind.
 */
#include "subscribers/search.h"

#include "subscribers/subscriberfixture.h"

#include <QFile>

using namespace vendrel;

namespace {

class Search : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These become records 2 to 5 in this order, because the fixture has already added the
        // system record as record 1.
        f.addHouseholds({{.name = QStringLiteral("李明"), .address = QStringLiteral("东庄ABC小区"), .remarks = QStringLiteral("新装")},
                         {.name = QStringLiteral("张李氏"), .address = QStringLiteral("西庄"), .remarks = QStringLiteral("报停")},
                         {.name = QStringLiteral("王五"), .address = QStringLiteral("东庄"), .remarks = QStringLiteral("新装二台")},
                         {QStringLiteral("Li Lei"), QStringLiteral("北关")}});
    }

    // Names in the written list, in list order.
    QStringList listedNames()
    {
        Result<std::unique_ptr<RecordDb>> list = RecordDb::open(f.file(files::kList));
        EXPECT_TRUE(list.isOk()) << list.message().toStdString();
        QStringList names;
        if (!list)
            return names;
        // The list has a layout of its own, so the column is looked up by name and not by a
        // subscriber field number.
        const int name = (*list)->fieldNumber(QStringLiteral("用户名称"));
        for ((*list)->first(); !(*list)->atEnd(); (*list)->skip())
            names << (*list)->text(name);
        return names;
    }

    test::SubscriberFixture f;
};

} // namespace

// Criteria are not combined: of name, address and remarks, the last one filled in is used alone.
// So 王 / 西庄 / 新装 finds 李明 and 王五 by remarks, although both live in 东庄. Matching takes part of a
// text and ignores case, as "abc" finding ABC小区 shows. A search that finds nobody still succeeds
// and gives an empty list.
TEST_F(Search, LastFilledCriterionDecides)
{
    struct Case {
        SearchCriteria criteria;
        QStringList found;
    } cases[] = {
        {{QStringLiteral("李"), {}, {}}, {QStringLiteral("李明"), QStringLiteral("张李氏")}},
        {{QStringLiteral("li"), {}, {}}, {QStringLiteral("Li Lei")}},
        {{{}, QStringLiteral("abc"), {}}, {QStringLiteral("李明")}},
        {{{}, QStringLiteral("东庄"), {}}, {QStringLiteral("李明"), QStringLiteral("王五")}},
        {{QStringLiteral("李"), QStringLiteral("西庄"), {}}, {QStringLiteral("张李氏")}},
        {{QStringLiteral("王"), QStringLiteral("西庄"), QStringLiteral("新装")}, {QStringLiteral("李明"), QStringLiteral("王五")}},
        {{QStringLiteral("赵"), {}, {}}, {}},
        {{{}, {}, QStringLiteral(" ")}, {}},
    };
    for (const Case &c : cases) {
        // Each pass writes to the same path, so the list must be replaced and not extended.
        ASSERT_TRUE(writeSearchList(f.db(), f.file(files::kList), f.clock.now(), c.criteria).isOk());
        EXPECT_EQ(listedNames(), c.found) << c.criteria.name.toStdString() << "/" << c.criteria.address.toStdString();
    }
}

TEST_F(Search, ListHoldsTheResultFieldsInOrder)
{
    f.db().go(2);
    ASSERT_TRUE(f.db().modify({{sub::Arrears, 12.5}, {sub::Phone, 5551234LL}}).isOk());
    ASSERT_TRUE(writeSearchList(f.db(), f.file(files::kList), f.clock.now(), {QStringLiteral("李明"), {}, {}}).isOk());
    EXPECT_EQ(f.db().recNo(), 2) << "the search must not move the current subscriber";
    Result<std::unique_ptr<RecordDb>> list = RecordDb::open(f.file(files::kList));
    ASSERT_TRUE(list.isOk());
    QStringList names;
    for (const FieldDef &field : (*list)->fields())
        names << field.name;
    EXPECT_EQ(names, QStringList({"用户编号", "用户名称", "联系电话", "欠费金额", "收视结止", "用户地址", "初装日期",
                                  "初装费用", "备注"}));
    (*list)->first();
    // Field numbers count from 1 in the order checked above: 3 is the telephone, 4 the arrears, 6
    // the address.
    EXPECT_EQ((*list)->text(3), QStringLiteral("5551234"));
    EXPECT_DOUBLE_EQ((*list)->number(4), 12.5);
    EXPECT_EQ((*list)->text(6), QStringLiteral("东庄ABC小区"));
}

TEST_F(Search, AllCriteriaEmptyWritesNothing)
{
    EXPECT_FALSE(writeSearchList(f.db(), f.file(files::kList), f.clock.now(), {}).isOk());
    EXPECT_FALSE(QFile::exists(f.file(files::kList)));
}
