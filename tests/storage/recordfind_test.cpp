/*
 * Checks that findEqual returns, in file order, the positions of the records whose fields equal
 * the given values, and that it refuses conditions it cannot answer. The first test shapes a small
 * numbered database by changing, adding and deleting records, then compares position lists. It
 * closes the handle before reading the index names through SQLite directly, so that look shows
 * what the file holds and not what RecordDb reports.
 */
#include "storage/recorddb.h"

#include "storage/testdb.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Index names of a main file, read through a connection of its own.
QStringList indexesOf(const QString &path)
{
    // The list also comes back empty when the open or the prepare fails: s stays null then and the
    // loop is skipped.
    QStringList names;
    sqlite3 *raw = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &raw) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_schema WHERE type = 'index' AND name NOT LIKE 'sqlite_%'",
                           -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    // SQLite can hand back a connection even from a failed open, so the close stands outside the
    // branch; closing null does nothing.
    sqlite3_close(raw);
    return names;
}

TEST(FindEqual, FindsTheRecordsHoldingTheValuesInFileOrder)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("a.kvf"));
    std::unique_ptr<RecordDb> db = numberedDb(path, 6);
    ASSERT_TRUE(db);
    db->go(5);
    ASSERT_TRUE(db->modify({{f::Text, QStringLiteral("r2")}}).isOk());
    ASSERT_TRUE(db->add({{f::Int32, 2}}).isOk()); // record 7: 名 never written
    db->go(1);
    ASSERT_TRUE(db->removeCurrent().isOk());     // positions move up: "r2" at 1 and 4, the empty name at 6
    const qint64 changes = db->changeCounter();
    db->go(3);

    // After the delete, i runs 2, 3, 4, 5, 6, 2 over positions 1 to 6. So i = 2 is found at 1 and
    // 6, and "r2" with i = 5 only at 4.
    const struct {
        FieldValues equal;
        std::vector<int> positions;
    } cases[] = {
        {{{f::Text, QStringLiteral("r2")}}, {1, 4}},
        {{{f::Text, QStringLiteral("r2")}, {f::Int32, 5}}, {4}},
        {{{f::Text, QString()}}, {6}},
        {{{f::Text, QStringLiteral("无")}}, {}},
        {{{f::Int32, 2}}, {1, 6}},
    };
    for (const auto &c : cases) {
        const Result<std::vector<int>> found = db->findEqual(c.equal);
        ASSERT_TRUE(found.isOk()) << found.message().toStdString();
        EXPECT_EQ(*found, c.positions);
    }
    EXPECT_EQ(db->recNo(), 3);
    // The index is kept in the file and is no change of the records.
    EXPECT_EQ(db->changeCounter(), changes);
    db.reset();
    // Fields 1 and 2 were the ones searched, and the index names end in those numbers.
    EXPECT_EQ(indexesOf(path), (QStringList{QStringLiteral("records_c1"), QStringLiteral("records_c2")}));
    db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 6);
}

TEST(FindEqual, RefusesMemoFieldsAndValuesTheFieldCannotHold)
{
    TempDir dir;
    std::unique_ptr<RecordDb> db = numberedDb(dir.file(QStringLiteral("a.kvf")), 2);
    ASSERT_TRUE(db);
    EXPECT_FALSE(db->findEqual({{f::Memo, QStringLiteral("m1")}}).isOk());
    // The text field holds 10 bytes, too few for eleven Chinese characters.
    EXPECT_FALSE(db->findEqual({{f::Text, QStringLiteral("十一个字的名字太长了了")}}).isOk());
    EXPECT_FALSE(db->findEqual({}).isOk());
}

} // namespace
