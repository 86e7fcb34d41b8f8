#include "storage/recorddb.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace vendrel;

TEST(RecordDbSmoke, CreateAddRead)
{
    test::TempDir dir;
    const QString path = dir.file("t.kvf");
    ASSERT_TRUE(RecordDb::create(path, {{"名", FieldType::Text, 20}, {"n", FieldType::Float, 20}, {"m", FieldType::Memo, 20}},
                                 QDateTime(QDate(2009, 1, 5), QTime(8, 0))).isOk());
    auto db = RecordDb::open(path, ShareMode::Exclusive);
    ASSERT_TRUE(db.isOk()) << db.message().toStdString();
    ASSERT_TRUE((*db)->add({{1, QStringLiteral("李明")}, {2, 12.5}}).isOk());
    (*db)->first();
    EXPECT_EQ((*db)->text(1), QStringLiteral("李明"));
    EXPECT_DOUBLE_EQ((*db)->number(2), 12.5);
    ASSERT_TRUE((*db)->appendMemo(3, QStringLiteral("ab")).isOk());
    ASSERT_TRUE((*db)->appendMemo(3, QStringLiteral("中")).isOk());
    EXPECT_EQ((*db)->text(3), QStringLiteral("ab中"));
}
