// The record database's single-record operations: create, open, cursor, read,
// add, modify, memo, delete, and the values it refuses.
#include "storage/recorddb.h"

#include "common/textconv.h"
#include "support/tempdir.h"
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>
#include <limits>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Drives one record database through create, open, cursor moves, reads, writes and deletes, with a
// new fixture and temporary folder for each test. Handles are local to the test bodies, so they
// close before the folder goes away. Many tests close the handle and open the same path again, so
// that the last checks read what reached the files and not what the handle remembered. Tests on
// numbered databases rely on record n holding the text "rn", the integer n and the memo "mn".
class RecordDbTest : public ::testing::Test {
protected:
    TempDir dir;
    // Must stay below dir: members are initialized in order of declaration, and this initializer
    // calls dir.
    QString path = dir.file(QStringLiteral("t.kvf"));
};

TEST_F(RecordDbTest, CreateStoresFieldListAndCreationTime)
{
    auto db = makeDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 0);
    EXPECT_TRUE(db->atEnd());
    EXPECT_EQ(db->created(), createdTime());
    ASSERT_EQ(db->fieldCount(), f::Count);
    const FieldList expected = everyType();
    // Field numbers start at 1 while the list is indexed from 0, so field k is compared with entry
    // k - 1.
    for (int k = 1; k <= f::Count; ++k) {
        EXPECT_EQ(db->field(k).name, expected[k - 1].name) << k;
        EXPECT_EQ(db->field(k).type, expected[k - 1].type) << k;
        EXPECT_EQ(db->field(k).maxLength, expected[k - 1].maxLength) << k;
        EXPECT_EQ(db->fieldNumber(expected[k - 1].name), k);
    }
    // An unknown name gives 0, which can never be mistaken for a field because numbering starts at
    // 1.
    EXPECT_EQ(db->fieldNumber(QStringLiteral("没有")), 0);
    // The numbers just outside the valid range, 0 and Count + 1, give a field with an empty name.
    EXPECT_TRUE(db->field(0).name.isEmpty());
    EXPECT_TRUE(db->field(f::Count + 1).name.isEmpty());
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("t.edt"))));
}

TEST_F(RecordDbTest, CreateRefusesBadDefinitionsAndWritesNothing)
{
    const QDateTime now = createdTime();
    // Each row breaks one rule and keeps the rest valid, so a refusal can be traced to that rule.
    // The rows share one path: a file left behind by one row would make the later rows fail too.
    const struct {
        const char *what;
        FieldList fields;
        QDateTime created;
    } cases[] = {
        {"no fields", {}, now},
        {"empty name", {{QString(), FieldType::Text, 10}}, now},
        {"same name twice", {{QStringLiteral("a"), FieldType::Text, 10}, {QStringLiteral("a"), FieldType::Float, 20}}, now},
        {"unknown type code", {{QStringLiteral("a"), FieldType(7), 10}}, now},
        {"text without length", {{QStringLiteral("a"), FieldType::Text, 0}}, now},
        {"name GBK cannot hold", {{QStringLiteral("a😀"), FieldType::Text, 10}}, now},
        {"no creation time", {{QStringLiteral("a"), FieldType::Text, 10}}, QDateTime()},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(RecordDb::create(path, c.fields, c.created).isOk()) << c.what;
        EXPECT_FALSE(QFile::exists(path)) << c.what;
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("t.edt")))) << c.what;
    }
}

TEST_F(RecordDbTest, CreateReplacesAnExistingPair)
{
    {
        // The inner block closes this handle before create replaces the files under it.
        auto db = numberedDb(path, 3);
        ASSERT_TRUE(db);
    }
    const FieldList other{{QStringLiteral("x"), FieldType::Float, 20}};
    const QDateTime later(QDate(2010, 2, 3), QTime(4, 5));
    ASSERT_TRUE(RecordDb::create(path, other, later).isOk());
    // Opening again takes the count, the field list and the creation time from the new files: no
    // records, one field and the later time, with nothing left of the three old records.
    auto db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 0);
    EXPECT_EQ(db->fieldCount(), 1);
    EXPECT_EQ(db->created(), later);
}

TEST_F(RecordDbTest, CursorMovesByRecordNumber)
{
    auto db = numberedDb(path, 5);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 5);
    EXPECT_EQ(db->recNo(), 1);
    EXPECT_EQ(db->text(f::Text), QStringLiteral("r1"));
    db->skip(2);
    EXPECT_EQ(db->recNo(), 3);
    EXPECT_EQ(db->text(f::Text), QStringLiteral("r3"));
    db->skip(-1);
    EXPECT_EQ(db->text(f::Text), QStringLiteral("r2"));
    // From record 2, ten steps would lead to 12, but the cursor stops at 6, one past the last of
    // five records.
    db->skip(10);
    EXPECT_TRUE(db->atEnd());
    EXPECT_EQ(db->recNo(), 6);
    EXPECT_EQ(db->text(f::Text), QString()); // past the end reads empty
    db->first();
    db->skip(-1);
    EXPECT_TRUE(db->atEnd()); // before the first record
    EXPECT_TRUE(db->go(4));
    EXPECT_EQ(db->text(f::Text), QStringLiteral("r4"));
    // A refused jump doesn't leave the cursor where it was: after go(0), as after go(6) with five
    // records, there is no current record.
    EXPECT_FALSE(db->go(0));
    EXPECT_TRUE(db->atEnd());
    EXPECT_FALSE(db->go(6));
    EXPECT_TRUE(db->atEnd());
}

// More records than one read block: forwards, backwards and jumping all read the right record.
TEST_F(RecordDbTest, CursorReadsRightRecordAcrossBlocks)
{
    const int n = 1300;
    auto db = numberedDb(path, n);
    ASSERT_TRUE(db);
    // This count is kept apart from the cursor, so a wrong record is noticed even if the record
    // number and the data were wrong together.
    int expected = 1;
    for (db->first(); !db->atEnd(); db->skip(), ++expected)
        ASSERT_EQ(db->number(f::Int32), expected);
    // The loop leaves the count one past the last record, 1301 here. A smaller count would mean
    // that the walk ended early.
    ASSERT_EQ(expected, n + 1);
    // Stepping back from record 1 also sets atEnd, which is what ends this backward loop.
    for (db->go(n); !db->atEnd(); db->skip(-1))
        ASSERT_EQ(db->number(f::Int32), db->recNo());
    // The jumps go both ways over long and short distances, from 512 to 513 as well as from 1 to
    // 1300, and take in both the first and the last record.
    for (int pos : {700, 3, 1299, 512, 513, 1, 1300, 1024}) {
        ASSERT_TRUE(db->go(pos));
        EXPECT_EQ(db->text(f::Text), QStringLiteral("r%1").arg(pos));
        EXPECT_EQ(db->text(f::Memo), QStringLiteral("m%1").arg(pos));
    }
}

TEST_F(RecordDbTest, NeverWrittenFieldsReadAsEmptyValues)
{
    auto db = makeDb(path);
    ASSERT_TRUE(db);
    // A record may be added with no values at all; the reads below then show what each type gives
    // for a field that was never set.
    ASSERT_TRUE(db->add().isOk());
    EXPECT_EQ(db->recordCount(), 1);
    EXPECT_EQ(db->value(f::Text), QVariant(QString()));
    EXPECT_EQ(db->value(f::Int32), QVariant(0));
    EXPECT_EQ(db->value(f::Int64), QVariant(qlonglong(0)));
    EXPECT_EQ(db->value(f::Float), QVariant(0.0));
    // The empty date is a real date, midnight on 1 January of the year 100, and not an invalid
    // QDateTime. Code that looks for a missing date has to compare with it.
    EXPECT_EQ(db->date(f::Date), QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    EXPECT_EQ(db->text(f::Date), QStringLiteral("100年1月1日"));
    EXPECT_EQ(db->bytes(f::Bytes), QByteArray());
    EXPECT_EQ(db->text(f::Memo), QString());
    EXPECT_EQ(db->text(f::Int32), QStringLiteral("0"));
    // Reading a field number outside the list gives an empty string instead of failing.
    EXPECT_EQ(db->value(0), QVariant(QString()));
    EXPECT_EQ(db->value(f::Count + 1), QVariant(QString()));
}

TEST_F(RecordDbTest, ValuesRoundTripWithTheirTypes)
{
    const QDateTime when(QDate(2009, 3, 1), QTime(14, 5, 6, 789));
    // The explicit length keeps the zero byte at the front, which would otherwise end the string
    // at once. 17 is the 16 bytes written here plus the literal's closing zero, so the value has a
    // zero byte at both ends.
    const QByteArray bytes("\x00\xff$argon2id$v=19", 17);
    // Three characters repeated 20000 times make a memo of 60000 characters.
    const QString longMemo = QString(QStringLiteral("收视费")).repeated(20000);
    {
        auto db = makeDb(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->add({{f::Text, QStringLiteral("李明·王")},
                             {f::Int32, std::numeric_limits<qint32>::min()},
                             {f::Int64, qlonglong(9223372036854775807LL)},
                             {f::Float, 12.5},
                             {f::Date, when},
                             {f::Bytes, bytes},
                             {f::Memo, longMemo}})
                        .isOk());
        ASSERT_TRUE(db->add({{f::Int32, std::numeric_limits<qint32>::max()}, {f::Float, 0.1}, {f::Int64, -5}}).isOk());
    }
    auto db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->value(f::Text), QVariant(QStringLiteral("李明·王")));
    EXPECT_EQ(db->value(f::Int32), QVariant(std::numeric_limits<qint32>::min()));
    // Compared through value() because number() returns a double, and a double cannot hold
    // 9223372036854775807 exactly.
    EXPECT_EQ(db->value(f::Int64), QVariant(qlonglong(9223372036854775807LL)));
    // 12.5 is exact in single precision, so it comes back unchanged, unlike the 0.1 in the second
    // record.
    EXPECT_EQ(db->number(f::Float), 12.5);
    EXPECT_EQ(db->date(f::Date), when);
    EXPECT_EQ(db->bytes(f::Bytes), bytes);
    EXPECT_EQ(db->text(f::Memo), longMemo);
    db->skip();
    EXPECT_EQ(db->value(f::Int32), QVariant(std::numeric_limits<qint32>::max()));
    EXPECT_EQ(db->number(f::Float), double(0.1f)); // single precision, read back as double
    EXPECT_EQ(db->number(f::Int64), -5.0);
}

// GBK can hold every character a subscriber's name or address uses; the length limit is in GBK bytes.
TEST_F(RecordDbTest, TextFieldsAreGbkBytesUpToTheirLength)
{
    auto db = makeDb(path);
    ASSERT_TRUE(db);
    // The field takes 10 bytes. Five Chinese characters at two bytes each fill it, as do ten
    // letters; the mixed text needs 3 * 2 + 2 = 8.
    for (const QString &text : {QStringLiteral("张三丰李四"), QStringLiteral("abcdefghij"), QStringLiteral("镕瑢珺a1"),
                                QStringLiteral("")}) {
        ASSERT_TRUE(db->add({{f::Text, text}}).isOk()) << text.toStdString();
        // Adding leaves the cursor on the new record, so it can be read without moving.
        EXPECT_EQ(db->text(f::Text), text);
    }
}

TEST_F(RecordDbTest, RefusedValuesWriteNothing)
{
    const QString emoji = QStringLiteral("王😀");
    // Several rows sit just past a limit: 12 bytes for a field of 10, eleven letters, and
    // 2147483648, one above the largest 32-bit integer. 1e19 is above the 64-bit maximum of about
    // 9.2e18, and 1e39 above the single precision maximum of about 3.4e38.
    const struct {
        const char *what;
        int field;
        QVariant value;
    } cases[] = {
        {"six characters are 12 GBK bytes", f::Text, QStringLiteral("张三丰李四五")},
        {"eleven letters", f::Text, QStringLiteral("abcdefghijk")},
        {"emoji in text", f::Text, emoji},
        {"emoji in memo", f::Memo, emoji},
        {"int32 above range", f::Int32, qlonglong(2147483648LL)},
        {"int32 below range", f::Int32, qlonglong(-2147483649LL)},
        {"int32 from a large double", f::Int32, 3e9},
        {"int64 beyond range", f::Int64, 1e19},
        {"int64 not a number", f::Int64, QStringLiteral("12a")},
        {"float infinite", f::Float, std::numeric_limits<double>::infinity()},
        {"float beyond single precision", f::Float, 1e39},
        {"date that is no date", f::Date, QStringLiteral("明天")},
        {"no such field", f::Count + 1, 1},
    };
    auto db = makeDb(path);
    ASSERT_TRUE(db);
    // The 64-bit field is left unset, so it reads 0 and any write that slips through a refused
    // call shows up in it.
    ASSERT_TRUE(db->add({{f::Text, QStringLiteral("原")}, {f::Int32, 7}, {f::Memo, QStringLiteral("旧")}}).isOk());
    for (const auto &c : cases) {
        // The valid value comes before the bad one. Writing values one by one as they are checked
        // would already have stored it when the bad one is met.
        const Status added = db->add({{f::Int64, 1}, {c.field, c.value}});
        EXPECT_FALSE(added.isOk()) << c.what;
        EXPECT_FALSE(added.message().isEmpty()) << c.what;
        EXPECT_EQ(db->recordCount(), 1) << c.what;

        // Puts the cursor back on the one record, wherever the refused add left it.
        db->first();
        EXPECT_FALSE(db->modify({{f::Int64, 99}, {c.field, c.value}}).isOk()) << c.what;
        EXPECT_EQ(db->number(f::Int64), 0) << c.what; // the valid value beside it was not written either
    }
    EXPECT_FALSE(db->appendMemo(f::Memo, emoji).isOk());
    // The comma operator runs left to right, so the old handle is closed before the path is opened
    // again.
    auto reopened = (db.reset(), openDb(path));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->recordCount(), 1);
    EXPECT_EQ(reopened->text(f::Text), QStringLiteral("原"));
    EXPECT_EQ(reopened->number(f::Int32), 7);
    EXPECT_EQ(reopened->number(f::Int64), 0);
    EXPECT_EQ(reopened->text(f::Memo), QStringLiteral("旧"));
}

TEST_F(RecordDbTest, ModifyChangesOnlyTheNamedFields)
{
    auto db = numberedDb(path, 3);
    ASSERT_TRUE(db);
    db->go(2);
    const QDateTime when(QDate(2009, 1, 31), QTime(0, 0));
    // Numeric fields take integers or doubles: a double goes into an integer field cut toward zero.
    ASSERT_TRUE(db->modify({{f::Float, 30}, {f::Int32, 12.7}, {f::Date, when}, {f::Memo, QStringLiteral("新")}}).isOk());
    // The cursor stays on the changed record, and the handle gives the new values at once, before
    // any reopening. 12.7 has become 12, and the text, which was not named, is still "r2".
    EXPECT_EQ(db->recNo(), 2);
    EXPECT_EQ(db->number(f::Float), 30.0);
    EXPECT_EQ(db->number(f::Int32), 12);
    EXPECT_EQ(db->date(f::Date), when);
    EXPECT_EQ(db->text(f::Memo), QStringLiteral("新"));
    EXPECT_EQ(db->text(f::Text), QStringLiteral("r2"));

    // A null QVariant is the way to clear a date; it reads back as the empty date.
    ASSERT_TRUE(db->modify({{f::Date, QVariant()}, {f::Text, QString()}}).isOk()); // back to empty
    EXPECT_TRUE(isEmptyDate(db->date(f::Date)));
    EXPECT_EQ(db->text(f::Text), QString());

    db.reset();
    db = openDb(path);
    ASSERT_TRUE(db);
    // Whole columns are compared so that a write reaching records 1 or 3 would be seen as well.
    EXPECT_EQ(columnTexts(*db, f::Text), QStringList({"r1", "", "r3"}));
    EXPECT_EQ(columnTexts(*db, f::Int32), QStringList({"1", "12", "3"}));
    EXPECT_EQ(columnTexts(*db, f::Memo), QStringList({"m1", "新", "m3"}));
    db->go(2);
    EXPECT_EQ(db->number(f::Float), 30.0);
}

// Updates are prepared once per set of fields: consecutive records changed with
// other sets, the same set named in another order, or a field named twice, each
// write exactly the values named.
TEST_F(RecordDbTest, ModifyWithChangingFieldSetsWritesWhatEachNames)
{
    auto db = numberedDb(path, 6);
    ASSERT_TRUE(db);
    // The last three members are what the record must hold afterwards; where a row doesn't name a
    // field, they repeat what the record held before. Record 3 names only the float, so it keeps
    // "r3" and 3. Record 5 names the integer twice and the later value wins: 50, not 1.
    const struct {
        int record;
        FieldValues values;
        const char *text;
        int i;
        double f;
    } cases[] = {
        {1, {{f::Text, QStringLiteral("a")}, {f::Int32, 10}}, "a", 10, 0},
        {2, {{f::Int32, 20}, {f::Text, QStringLiteral("b")}}, "b", 20, 0},
        {3, {{f::Float, 1.5}}, "r3", 3, 1.5},
        {4, {{f::Text, QStringLiteral("c")}, {f::Int32, 40}}, "c", 40, 0},
        {5, {{f::Int32, 1}, {f::Float, 2.5}, {f::Int32, 50}}, "r5", 50, 2.5},
    };
    // One transaction spans all the rows, so updates with differing field sets follow each other
    // on one handle with no commit in between.
    ASSERT_TRUE(db->beginTransaction().isOk());
    for (const auto &c : cases) {
        ASSERT_TRUE(db->go(c.record));
        ASSERT_TRUE(db->modify(c.values).isOk()) << c.record;
    }
    ASSERT_TRUE(db->commit().isOk());
    db.reset();
    db = openDb(path);
    ASSERT_TRUE(db);
    for (const auto &c : cases) {
        ASSERT_TRUE(db->go(c.record));
        EXPECT_EQ(db->text(f::Text), QString::fromUtf8(c.text)) << c.record;
        EXPECT_EQ(db->number(f::Int32), c.i) << c.record;
        EXPECT_EQ(db->number(f::Float), c.f) << c.record;
        EXPECT_EQ(db->text(f::Memo), QStringLiteral("m%1").arg(c.record)) << c.record;
    }
    // No row names record 6, so it must still hold its first text.
    db->go(6);
    EXPECT_EQ(db->text(f::Text), QStringLiteral("r6"));
}

TEST_F(RecordDbTest, AppendMemoJoinsTexts)
{
    auto db = makeDb(path);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->add({{f::Text, QStringLiteral("甲")}}).isOk());
    const QString entry = QStringLiteral("\r\n    2009年3月1日该户缴费:30元  经办人:管理员");
    ASSERT_TRUE(db->appendMemo(f::Memo, entry).isOk());
    ASSERT_TRUE(db->appendMemo(f::Memo, entry).isOk());
    // Appending an empty text succeeds and adds nothing.
    ASSERT_TRUE(db->appendMemo(f::Memo, QString()).isOk());
    // The texts are joined with nothing between them; the line break comes from the entry itself.
    EXPECT_EQ(db->text(f::Memo), entry + entry);
    // Only a memo field can be appended to, so a text field is refused even with a record under
    // the cursor.
    EXPECT_FALSE(db->appendMemo(f::Text, QStringLiteral("x")).isOk());
    db->skip();
    EXPECT_FALSE(db->appendMemo(f::Memo, QStringLiteral("x")).isOk()); // no current record
    db.reset();
    db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->text(f::Memo), entry + entry);
}

TEST_F(RecordDbTest, DeletingMovesLaterRecordsUp)
{
    auto db = numberedDb(path, 9);
    ASSERT_TRUE(db);
    db->go(5);
    ASSERT_TRUE(db->removeCurrent().isOk());
    EXPECT_EQ(db->recordCount(), 8);
    // Record 5 of 9 is gone and the number stays 5, which is now the old sixth record. A loop that
    // deletes as it walks must therefore not skip after a delete.
    EXPECT_EQ(db->recNo(), 5);
    EXPECT_EQ(db->text(f::Text), QStringLiteral("r6"));
    const QStringList expected{"r1", "r2", "r3", "r4", "r6", "r7", "r8", "r9"};
    EXPECT_EQ(columnTexts(*db, f::Text), expected);
    EXPECT_EQ(columnTexts(*db, f::Memo), QStringList({"m1", "m2", "m3", "m4", "m6", "m7", "m8", "m9"}));
    // Record numbers are positions without gaps: 4 still gives "r4", 5 gives "r6" and 8 gives
    // "r9".
    for (int pos = 1; pos <= 8; ++pos) {
        ASSERT_TRUE(db->go(pos));
        EXPECT_EQ(db->recNo(), pos);
        EXPECT_EQ(db->text(f::Text), expected[pos - 1]);
    }
    db->go(8);
    // No later record can move up after the last one is deleted, so the cursor is at the end and a
    // second delete has nothing to act on.
    ASSERT_TRUE(db->removeCurrent().isOk());
    EXPECT_TRUE(db->atEnd());
    EXPECT_FALSE(db->removeCurrent().isOk());

    db.reset();
    db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(columnTexts(*db, f::Text), QStringList({"r1", "r2", "r3", "r4", "r6", "r7", "r8"}));
    ASSERT_TRUE(db->add({{f::Text, QStringLiteral("新")}}).isOk()); // a new record goes last
    // Seven records were left, so the new one is number 8; it doesn't take the place of a deleted
    // one.
    EXPECT_EQ(db->recNo(), 8);
    EXPECT_EQ(columnTexts(*db, f::Text).last(), QStringLiteral("新"));
}

TEST_F(RecordDbTest, TransactionCommitsManyRecordsAtOnce)
{
    auto db = numberedDb(path, 2000);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->beginTransaction().isOk());
    EXPECT_TRUE(db->inTransaction());
    // The refusal leaves the first transaction open, and the work below is committed through it.
    EXPECT_FALSE(db->beginTransaction().isOk()); // no nesting
    // The loop depends on modify and appendMemo leaving the cursor on the record they change;
    // otherwise skip would pass over records.
    for (db->first(); !db->atEnd(); db->skip()) {
        ASSERT_TRUE(db->modify({{f::Float, db->recNo() * 10}}).isOk());
        ASSERT_TRUE(db->appendMemo(f::Memo, QStringLiteral("+")).isOk());
    }
    ASSERT_TRUE(db->add({{f::Text, QStringLiteral("尾")}}).isOk());
    ASSERT_TRUE(db->commit().isOk());
    EXPECT_FALSE(db->inTransaction());
    // A commit without an open transaction is an error, not a silent success.
    EXPECT_FALSE(db->commit().isOk());

    db.reset();
    db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 2001);
    // Stops at 2000 because record 2001 was added with a text only and has neither the float nor
    // the memo checked here.
    for (db->first(); db->recNo() <= 2000; db->skip()) {
        ASSERT_EQ(db->number(f::Float), db->recNo() * 10.0);
        ASSERT_EQ(db->text(f::Memo), QStringLiteral("m%1+").arg(db->recNo()));
    }
}

TEST_F(RecordDbTest, RollbackRestoresRecordsCountAndPosition)
{
    auto db = numberedDb(path, 2000);
    ASSERT_TRUE(db);
    // This is the position held when the transaction begins, and the one that the rollback must
    // bring back.
    db->go(1500);
    ASSERT_TRUE(db->beginTransaction().isOk());
    for (db->first(); !db->atEnd(); db->skip())
        ASSERT_TRUE(db->modify({{f::Text, QStringLiteral("改")}, {f::Memo, QStringLiteral("新")}}).isOk());
    db->go(10);
    ASSERT_TRUE(db->removeCurrent().isOk());
    ASSERT_TRUE(db->add({{f::Text, QStringLiteral("尾")}}).isOk());
    ASSERT_TRUE(db->add({{f::Text, QStringLiteral("尾")}}).isOk());
    // The delete of record 10 moved later records up, so number 1500 now stands for another
    // record. The rollback must restore the record and not just the number.
    db->go(1500);
    db->rollback();
    EXPECT_FALSE(db->inTransaction());
    // One delete and two adds had made it 2001.
    EXPECT_EQ(db->recordCount(), 2000);
    EXPECT_EQ(db->recNo(), 1500);
    EXPECT_EQ(db->text(f::Text), QStringLiteral("r1500"));
    int pos = 1;
    for (db->first(); !db->atEnd(); db->skip(), ++pos) {
        ASSERT_EQ(db->text(f::Text), QStringLiteral("r%1").arg(pos));
        ASSERT_EQ(db->text(f::Memo), QStringLiteral("m%1").arg(pos));
    }
    // The handle goes on working after the rollback.
    db->go(2);
    // Written outside any transaction and looked for after reopening, to show that the rollback
    // left the handle able to save.
    ASSERT_TRUE(db->modify({{f::Int64, 5}}).isOk());
    db.reset();
    db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 2000);
    db->go(2);
    EXPECT_EQ(db->number(f::Int64), 5);
}

TEST_F(RecordDbTest, ClosingWithAnOpenTransactionKeepsNothingOfIt)
{
    {
        // The handle is destroyed at the end of this block with the transaction still open,
        // without a commit or a rollback call.
        auto db = numberedDb(path, 3);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->beginTransaction().isOk());
        ASSERT_TRUE(db->modify({{f::Text, QStringLiteral("改")}}).isOk());
        ASSERT_TRUE(db->add().isOk());
    }
    auto db = openDb(path);
    ASSERT_TRUE(db);
    // Neither the changed text of record 1 nor the added fourth record reached the files.
    EXPECT_EQ(columnTexts(*db, f::Text), QStringList({"r1", "r2", "r3"}));
}

} // namespace
