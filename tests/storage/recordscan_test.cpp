// Projected reads: only the named fields of every record, read as value() reads them.
#include "storage/recorddb.h"

#include "common/textconv.h"
#include "support/tempdir.h"
#include "testdb.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

class RecordScanTest : public ::testing::Test {
protected:
    TempDir dir;
    QString path = dir.file(QStringLiteral("t.kvf"));
};

// Every type, written and never written, after deletes (ids with gaps), across
// more records than the cursor reads in one block: each place gives what the
// cursor gives for that field, and the cursor stays where it was.
TEST_F(RecordScanTest, ReadsTheNamedFieldsAsTheCursorDoes)
{
    auto db = numberedDb(path, 1300);
    ASSERT_TRUE(db);
    for (int pos : {700, 5, 1}) {
        db->go(pos);
        ASSERT_TRUE(db->removeCurrent().isOk());
    }
    db->go(3);
    ASSERT_TRUE(db->modify({{f::Float, 2.5}, {f::Date, QDateTime(QDate(2009, 1, 5), QTime(8, 0))},
                            {f::Bytes, QByteArray("pw")}, {f::Int64, qlonglong(1) << 40}})
                    .isOk());
    db->go(4);
    ASSERT_TRUE(db->add({}).isOk()); // every field never written
    db->go(9);
    const QList<int> fields{f::Memo, f::Date, f::Text, f::Float, f::Bytes, f::Int64, f::Int32};
    int seen = 0;
    ASSERT_TRUE(db->scan(fields, [&](const RecordDb::ScanRow &row) {
                      ++seen;
                      EXPECT_EQ(row.recNo(), seen);
                      RecordDb &cursor = *db;
                      const int saved = cursor.recNo();
                      cursor.go(row.recNo());
                      for (int i = 0; i < fields.size(); ++i) {
                          const int k = fields[i];
                          EXPECT_EQ(row.text(i), cursor.text(k)) << seen << " field " << k;
                          EXPECT_EQ(row.number(i), cursor.number(k)) << seen << " field " << k;
                          EXPECT_EQ(row.date(i), cursor.date(k)) << seen << " field " << k;
                          EXPECT_EQ(row.bytes(i), cursor.bytes(k)) << seen << " field " << k;
                          EXPECT_EQ(row.value(i), cursor.value(k)) << seen << " field " << k;
                      }
                      cursor.go(saved);
                      return true;
                  }).isOk());
    EXPECT_EQ(seen, db->recordCount());
    EXPECT_EQ(db->recNo(), 9);
    EXPECT_TRUE(db->readStatus().isOk());
}

TEST_F(RecordScanTest, StopsWhenTheVisitorSaysSoAndRefusesUnknownFields)
{
    auto db = numberedDb(path, 10);
    ASSERT_TRUE(db);
    QStringList names;
    ASSERT_TRUE(db->scan({f::Text}, [&](const RecordDb::ScanRow &row) {
                      names << row.text(0);
                      return row.recNo() < 3;
                  }).isOk());
    EXPECT_EQ(names, QStringList({"r1", "r2", "r3"}));
    EXPECT_TRUE(db->readStatus().isOk());
    EXPECT_FALSE(db->scan({f::Count + 1}, [](const RecordDb::ScanRow &) { return true; }).isOk());
}

// Another handle deleting a record behind this one's back: the scan reports it
// instead of handing out the wrong record under a position.
TEST_F(RecordScanTest, ARecordGoneBehindTheHandlesBackIsAReadError)
{
    {
        auto db = numberedDb(path, 5);
        ASSERT_TRUE(db);
    }
    auto reader = openDb(path, ShareMode::Shared);
    auto writer = openDb(path, ShareMode::Shared);
    ASSERT_TRUE(reader && writer);
    writer->go(3);
    ASSERT_TRUE(writer->removeCurrent().isOk());
    QStringList names;
    const Status read = reader->scan({f::Text}, [&](const RecordDb::ScanRow &row) {
        names << row.text(0);
        return true;
    });
    EXPECT_FALSE(read.isOk());
    EXPECT_EQ(names, QStringList({"r1", "r2"}));
    EXPECT_FALSE(reader->readStatus().isOk());
}

} // namespace
