/*
 * Checks what browsing reads out of a subscriber database: the detail text of one record, and the
 * lists of names, numbers and addresses with the mapping from record number to list position. The
 * tests build their own databases, so record numbers can be literals; with the fixture, record 1
 * is the system record and households start at 2. The detail text is taken from the current
 * record, so go() has to come before detailText(), while the list reader scans without being
 * positioned.
 */
#include "subscribers/detailtext.h"
#include "subscribers/subscriberlist.h"

#include "subscribers/subscriberfixture.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace vendrel;

TEST(DetailText, EightBlocksWithThreeLineBreaksBetween)
{
    test::SubscriberFixture f;
    f.addHouseholds({{QStringLiteral("张三"), QStringLiteral("东庄1号"), QStringLiteral("0012"), 13912345678LL}});
    RecordDb &db = f.db();
    db.go(2);
    ASSERT_TRUE(db.modify({{sub::InstallFee, 120.0},
                           {sub::InstallDate, QDateTime(QDate(2008, 3, 5), QTime(0, 0))},
                           {sub::PaidUntil, QDateTime(QDate(2009, 2, 1), QTime(17, 45))},
                           {sub::Arrears, 12.3},
                           {sub::Remarks, QStringLiteral("报停")}})
                .isOk());
    // The name is not one of the eight blocks, and the 17:45 of the paid-until time is dropped
    // from the text.
    EXPECT_EQ(*detailText(db), QStringLiteral("\r\n东庄1号\r\n\r\n\r\n13912345678\r\n\r\n\r\n0012\r\n\r\n\r\n120"
                                             "\r\n\r\n\r\n2008年3月5日\r\n\r\n\r\n2009年2月1日\r\n\r\n\r\n12.3"
                                             "\r\n\r\n\r\n报停"));
    // A record with nothing written: zeros and the empty date.
    db.go(1);
    // Empty texts keep their separators: the missing address leaves 1 + 3 = 4 breaks before the
    // phone's 0, and the missing user number leaves 3 + 3 = 6.
    EXPECT_EQ(*detailText(db), QStringLiteral("\r\n\r\n\r\n\r\n0\r\n\r\n\r\n\r\n\r\n\r\n0\r\n\r\n\r\n100年1月1日"
                                             "\r\n\r\n\r\n100年1月1日\r\n\r\n\r\n0\r\n\r\n\r\n"));
}

TEST(SubscriberList, ListsEveryRecordAfterTheSystemRecord)
{
    test::SubscriberFixture f;
    f.addHouseholds({{QStringLiteral("张三"), QStringLiteral("东庄"), QStringLiteral("0012")},
                     {QStringLiteral("李四"), QStringLiteral("西庄")}});
    const SubscriberList list = *readSubscriberList(f.db(), true);
    EXPECT_EQ(list.records, (std::vector<int>{2, 3}));
    EXPECT_EQ(list.names, (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_EQ(list.numbers, (QStringList{QStringLiteral("0012"), QString()}));
    ASSERT_EQ(list.addresses.size(), 3u); // the tree looks at every record
    // Addresses are indexed by record number minus one, so record 3 sits at 2, while names and
    // numbers leave out the system record and have it at 1.
    EXPECT_EQ(list.addresses[2].address, QStringLiteral("西庄"));
    EXPECT_EQ(list.itemOf(3), 1);
    EXPECT_EQ(list.itemOf(1), -1);
    EXPECT_EQ(list.itemOf(169), -1);
    EXPECT_TRUE(readSubscriberList(f.db(), false)->addresses.empty());
}

// A database without the system record: no office, so built by hand.
TEST(SubscriberList, AFirstRecordWithANameIsListed)
{
    test::TempDir dir;
    const QString path = dir.file(files::kSubscribers);
    ASSERT_TRUE(RecordDb::create(path, subscriberFields(), QDateTime(QDate(2008, 1, 1), QTime())).isOk());
    auto db = RecordDb::open(path);
    ASSERT_TRUE(db.isOk());
    ASSERT_TRUE((*db)->add({{sub::Name, QStringLiteral("张三")}}).isOk());
    // Record 1 is not skipped for its number alone: here it has a name, so it is listed.
    EXPECT_EQ(readSubscriberList(**db, false)->records, std::vector<int>{1});
}
