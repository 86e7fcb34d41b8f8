// Copying and sorting into new files, appending another database and replacing
// the whole content.
#include "storage/recorddb.h"

#include "support/rawsql.h"
#include "support/tempdir.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

class RecordCopyTest : public ::testing::Test {
protected:
    TempDir dir;
    QString sourcePath = dir.file(QStringLiteral("s.kvf"));
    QString targetPath = dir.file(QStringLiteral("xdqd.kvf"));
    QDateTime listTime{QDate(2009, 5, 6), QTime(7, 8, 9)};
};

TEST_F(RecordCopyTest, CopyTakesQualifyingRecordsWithTheNamedFieldsInOrder)
{
    auto db = numberedDb(sourcePath, 10);
    ASSERT_TRUE(db);
    db->go(4);
    ASSERT_TRUE(db->modify({{f::Float, 2.5}, {f::Bytes, QByteArray("pw")}}).isOk());
    db->go(7);
    const auto even = [](const RecordDb &r) { return int(r.number(f::Int32)) % 2 == 0; };
    ASSERT_TRUE(db->copyTo(targetPath, listTime, even, {"m", "f", "名", "b"}).isOk());
    EXPECT_EQ(db->recNo(), 7); // the cursor is back where it was

    auto list = openDb(targetPath);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->created(), listTime);
    ASSERT_EQ(list->fieldCount(), 4);
    const FieldList all = everyType();
    const int order[] = {f::Memo, f::Float, f::Text, f::Bytes};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(list->field(k).name, all[order[k - 1] - 1].name);
        EXPECT_EQ(list->field(k).type, all[order[k - 1] - 1].type);
        EXPECT_EQ(list->field(k).maxLength, all[order[k - 1] - 1].maxLength);
    }
    EXPECT_EQ(columnTexts(*list, 3), QStringList({"r2", "r4", "r6", "r8", "r10"}));
    EXPECT_EQ(columnTexts(*list, 1), QStringList({"m2", "m4", "m6", "m8", "m10"})); // memo texts went along
    list->go(2);
    EXPECT_EQ(list->number(2), 2.5);
    EXPECT_EQ(list->bytes(4), QByteArray("pw"));
}

// However many records a condition takes and wherever they lie (one run, every
// other, few and far apart, across the gap deleted records leave), the copy
// holds exactly those in file order, with their memo texts.
TEST_F(RecordCopyTest, EveryChoiceOfRecordsIsCopiedExactly)
{
    auto db = numberedDb(sourcePath, 200);
    ASSERT_TRUE(db);
    db->go(50);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(db->removeCurrent().isOk());
    const QStringList texts = columnTexts(*db, f::Text); // r1 to r49, r60 to r200
    const struct {
        const char *what;
        std::function<bool(int)> takes; // by position
    } choices[] = {
        {"none", [](int) { return false; }},
        {"one", [](int p) { return p == 120; }},
        {"a run across the gap", [](int p) { return p >= 40 && p <= 90; }},
        {"every other", [](int p) { return p % 2 == 0; }},
        {"every seventh", [](int p) { return p % 7 == 0; }},
        {"every twentieth", [](int p) { return p % 20 == 0; }},
        {"the first and the last", [](int p) { return p == 1 || p == 190; }},
    };
    for (const auto &c : choices) {
        QStringList expected, memos;
        for (int p = 1; p <= texts.size(); ++p) {
            if (c.takes(p)) {
                expected << texts[p - 1];
                memos << QStringLiteral("m") + texts[p - 1].mid(1);
            }
        }
        const auto condition = [&](const RecordDb &r) {
            // The condition reads the record it is asked about, memo text included.
            EXPECT_EQ(r.text(f::Memo), QStringLiteral("m") + r.text(f::Text).mid(1)) << c.what;
            return c.takes(r.recNo());
        };
        ASSERT_TRUE(db->copyTo(targetPath, listTime, condition).isOk()) << c.what;
        auto list = openDb(targetPath);
        ASSERT_TRUE(list);
        EXPECT_EQ(columnTexts(*list, f::Text), expected) << c.what;
        EXPECT_EQ(columnTexts(*list, f::Memo), memos) << c.what;
    }
}

TEST_F(RecordCopyTest, ConditionSeesTheRecordNumberAndAllFieldsGoWithoutAList)
{
    auto db = numberedDb(sourcePath, 5);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->copyTo(targetPath, listTime, [](const RecordDb &r) { return r.recNo() > 3; }).isOk());
    auto list = openDb(targetPath);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->fieldCount(), f::Count);
    EXPECT_EQ(columnTexts(*list, f::Text), QStringList({"r4", "r5"}));
    EXPECT_EQ(columnTexts(*list, f::Memo), QStringList({"m4", "m5"}));

    // A run of neighbouring records in the middle, sorted: exactly they, each with its memo.
    list.reset();
    const auto middle = [](const RecordDb &r) { return r.recNo() >= 2 && r.recNo() <= 4; };
    ASSERT_TRUE(db->sortTo(targetPath, listTime, QStringLiteral("i"), true, middle).isOk());
    list = openDb(targetPath);
    ASSERT_TRUE(list);
    EXPECT_EQ(columnTexts(*list, f::Text), QStringList({"r4", "r3", "r2"}));
    EXPECT_EQ(columnTexts(*list, f::Memo), QStringList({"m4", "m3", "m2"}));
}

TEST_F(RecordCopyTest, CopyReplacesAnExistingFileAlsoWhenNothingQualifies)
{
    auto db = numberedDb(sourcePath, 5);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->copyTo(targetPath, listTime).isOk());
    ASSERT_TRUE(db->copyTo(targetPath, listTime.addDays(1), [](const RecordDb &) { return false; }, {"i"}).isOk());
    db.reset();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"s.edt", "s.kvf", "xdqd.edt", "xdqd.kvf"}));
    auto list = openDb(targetPath);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->recordCount(), 0);
    EXPECT_EQ(list->fieldCount(), 1);
    EXPECT_EQ(list->created(), listTime.addDays(1));
}

TEST_F(RecordCopyTest, CopyRefusesUnknownFieldsAndItself)
{
    auto db = numberedDb(sourcePath, 2);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->copyTo(targetPath, listTime).isOk());
    EXPECT_FALSE(db->copyTo(targetPath, listTime, {}, {"名", "没有"}).isOk());
    EXPECT_FALSE(db->sortTo(targetPath, listTime, QStringLiteral("没有")).isOk());
    auto list = openDb(targetPath); // left as it was
    ASSERT_TRUE(list);
    EXPECT_EQ(list->recordCount(), 2);
    EXPECT_FALSE(db->copyTo(sourcePath, listTime).isOk());
    EXPECT_EQ(db->recordCount(), 2);
}

// A copy never lands on a file of a pair in use: "s.bak" would take s.edt, the
// open pair's memo file, as its own.
TEST_F(RecordCopyTest, CopyRefusesEveryFileOfAnOpenPair)
{
    auto db = numberedDb(sourcePath, 3);
    auto open = numberedDb(targetPath, 2);
    ASSERT_TRUE(db && open);
    const QStringList targets{dir.file(QStringLiteral("s.bak")), dir.file(QStringLiteral("s.edt")), targetPath,
                              dir.file(QStringLiteral("xdqd.bak"))};
    const QByteArray sourceMemo = fileBytes(dir.file(QStringLiteral("s.edt")));
    const QByteArray openMemo = fileBytes(dir.file(QStringLiteral("xdqd.edt")));
    for (const QString &target : targets) {
        const Status copied = db->copyTo(target, listTime);
        EXPECT_FALSE(copied.isOk()) << target.toStdString();
        EXPECT_EQ(copied.code(), StatusCode::RefusedInput) << target.toStdString();
        EXPECT_FALSE(db->sortTo(target, listTime, QStringLiteral("i")).isOk()) << target.toStdString();
    }
    EXPECT_EQ(fileBytes(dir.file(QStringLiteral("s.edt"))), sourceMemo);
    EXPECT_EQ(fileBytes(dir.file(QStringLiteral("xdqd.edt"))), openMemo);
    EXPECT_EQ(columnTexts(*db, f::Memo), QStringList({"m1", "m2", "m3"}));
    EXPECT_EQ(columnTexts(*open, f::Memo), QStringList({"m1", "m2"}));
    // Once that pair is closed, its files may be replaced.
    open.reset();
    ASSERT_TRUE(db->copyTo(dir.file(QStringLiteral("xdqd.bak")), listTime).isOk());
    EXPECT_EQ(columnTexts(*openDb(dir.file(QStringLiteral("xdqd.bak"))), f::Memo), QStringList({"m1", "m2", "m3"}));
}

// Sorting is stable in both directions: records with equal keys keep their file order.
TEST_F(RecordCopyTest, SortOrdersByEachFieldTypeStably)
{
    auto db = makeDb(sourcePath);
    ASSERT_TRUE(db);
    const QDateTime d1(QDate(2008, 1, 1), QTime(0, 0)), d2(QDate(2009, 1, 1), QTime(0, 0));
    // 名 sorts in GBK byte order: 李 C0EE < 王 CDF5 < 张 D5C5.
    const struct {
        const char *tag;
        QString name;
        int i;
        double f;
        QDateTime d;
    } rows[] = {
        {"a", QStringLiteral("张"), 3, 2.5, d2},
        {"b", QStringLiteral("李"), -1, 10, d1},
        {"c", QStringLiteral("王"), 3, 2.5, QDateTime()},
        {"d", QStringLiteral("李"), 7, -4, d2},
        {"e", QString(), 0, 0, d1},
    };
    for (const auto &r : rows)
        ASSERT_TRUE(db->add({{f::Text, r.name}, {f::Int32, r.i}, {f::Float, r.f}, {f::Date, r.d},
                             {f::Bytes, QByteArray(r.tag)}})
                        .isOk());
    const struct {
        const char *field;
        bool descending;
        QStringList tags;
    } cases[] = {
        {"名", false, {"e", "b", "d", "c", "a"}}, {"名", true, {"a", "c", "b", "d", "e"}},
        {"i", false, {"b", "e", "a", "c", "d"}},  {"i", true, {"d", "a", "c", "e", "b"}},
        {"f", false, {"d", "e", "a", "c", "b"}},  {"f", true, {"b", "a", "c", "e", "d"}},
        {"d", false, {"c", "b", "e", "a", "d"}},  {"d", true, {"a", "d", "b", "e", "c"}},
        {"b", false, {"a", "b", "c", "d", "e"}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(db->sortTo(targetPath, listTime, QString::fromUtf8(c.field), c.descending).isOk()) << c.field;
        auto sorted = openDb(targetPath);
        ASSERT_TRUE(sorted);
        EXPECT_EQ(columnTexts(*sorted, f::Bytes), c.tags) << c.field << (c.descending ? " descending" : "");
    }
}

TEST_F(RecordCopyTest, SortWithConditionFieldListAndCollator)
{
    auto db = numberedDb(sourcePath, 12);
    ASSERT_TRUE(db);
    const auto notThree = [](const RecordDb &r) { return r.number(f::Int32) != 3; };
    ASSERT_TRUE(db->sortTo(targetPath, listTime, QStringLiteral("i"), true, notThree, {"名", "m"}).isOk());
    auto sorted = openDb(targetPath);
    ASSERT_TRUE(sorted);
    EXPECT_EQ(sorted->fieldCount(), 2);
    EXPECT_EQ(columnTexts(*sorted, 1),
              QStringList({"r12", "r11", "r10", "r9", "r8", "r7", "r6", "r5", "r4", "r2", "r1"}));
    EXPECT_EQ(columnTexts(*sorted, 2).first(), QStringLiteral("m12"));
    sorted.reset();

    // A caller's collator orders texts: by length here, so r10..r12 come last.
    const auto shorterFirst = [](const QString &a, const QString &b) { return a.size() < b.size(); };
    ASSERT_TRUE(db->sortTo(targetPath, listTime, QStringLiteral("名"), false, {}, {"名"}, shorterFirst).isOk());
    sorted = openDb(targetPath);
    ASSERT_TRUE(sorted);
    EXPECT_EQ(columnTexts(*sorted, 1).mid(8), QStringList({"r9", "r10", "r11", "r12"}));
}

// After deletes the record ids have gaps and no longer match positions: each
// record still arrives whole, with its own memo text, and ties keep file order.
TEST_F(RecordCopyTest, SortAfterDeletesKeepsEachRecordWithItsMemoAndTiesInOrder)
{
    auto db = numberedDb(sourcePath, 30);
    ASSERT_TRUE(db);
    for (int pos : {25, 12, 2, 1}) {
        db->go(pos);
        ASSERT_TRUE(db->removeCurrent().isOk());
    }
    for (db->first(); !db->atEnd(); db->skip()) // i becomes 0, 1, 2, 0, 1, 2, ...
        ASSERT_TRUE(db->modify({{f::Int32, db->recNo() % 3}}).isOk());
    const QStringList before = columnTexts(*db, f::Text);
    ASSERT_TRUE(db->sortTo(targetPath, listTime, QStringLiteral("i"), true, {}, {"m", "名"}).isOk());
    auto sorted = openDb(targetPath);
    ASSERT_TRUE(sorted);
    QStringList expected;
    for (int key : {2, 1, 0})
        for (int pos = 1; pos <= before.size(); ++pos)
            if (pos % 3 == key)
                expected << before[pos - 1];
    EXPECT_EQ(columnTexts(*sorted, 2), expected);
    QStringList memos = columnTexts(*sorted, 1);
    for (QString &memo : memos)
        memo.replace(0, 1, QStringLiteral("r"));
    EXPECT_EQ(memos, expected);
}

// Inside a caller's transaction the copy takes another way (SQLite attaches no file
// there); it must give the same files, and see the transaction's own changes.
TEST_F(RecordCopyTest, CopyAndSortInsideATransactionGiveTheSameFiles)
{
    auto db = numberedDb(sourcePath, 700);
    ASSERT_TRUE(db);
    const auto everyThird = [](const RecordDb &r) { return r.recNo() % 3 == 0; };
    for (bool inTransaction : {false, true}) {
        if (inTransaction)
            ASSERT_TRUE(db->beginTransaction().isOk());
        const QString changed = inTransaction ? QStringLiteral("事务中改") : QStringLiteral("改过");
        db->go(3);
        ASSERT_TRUE(db->modify({{f::Memo, changed}, {f::Float, 1.5}}).isOk());
        ASSERT_TRUE(db->copyTo(targetPath, listTime, everyThird, {"m", "名", "f"}).isOk());
        auto list = openDb(targetPath);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->recordCount(), 233);
        EXPECT_EQ(list->text(1), changed);
        EXPECT_EQ(list->number(3), 1.5);
        EXPECT_EQ(columnTexts(*list, 2).last(), QStringLiteral("r699"));
        EXPECT_EQ(columnTexts(*list, 1).last(), QStringLiteral("m699"));
        list.reset();

        ASSERT_TRUE(db->sortTo(targetPath, listTime, QStringLiteral("i"), true, everyThird).isOk());
        auto sorted = openDb(targetPath);
        ASSERT_TRUE(sorted);
        EXPECT_EQ(sorted->fieldCount(), f::Count);
        EXPECT_EQ(columnTexts(*sorted, f::Text).first(), QStringLiteral("r699"));
        EXPECT_EQ(columnTexts(*sorted, f::Memo).last(), changed);
        sorted.reset();
        if (inTransaction) {
            db->rollback();
            db->go(3);
            EXPECT_EQ(db->text(f::Memo), QStringLiteral("改过")); // the source's change went, the copy stays
            list = openDb(targetPath);
            ASSERT_TRUE(list);
            EXPECT_EQ(columnTexts(*list, f::Memo).last(), changed);
        }
    }
}

// SQLite sorts where the order is one of stored values; a collator or a memo key
// is sorted here. Either way, in a transaction or not, ties and never-written
// keys keep file order and every record arrives with its own memo text.
TEST_F(RecordCopyTest, SortKeepsTiesInFileOrderAndMemosWithTheirRecordsOnEveryPath)
{
    auto db = makeDb(sourcePath);
    ASSERT_TRUE(db);
    // tag, 名, i, memo; rows c and f never had 名 or i written.
    const struct {
        const char *tag, *name;
        int i;
        const char *memo;
    } rows[] = {{"a", "王", 2, "x"}, {"b", "李", 1, "y"}, {"c", nullptr, 0, "x"},
                {"d", "王", 2, "w"}, {"e", "", 1, "y"},   {"f", nullptr, 0, "x"}};
    for (const auto &r : rows) {
        FieldValues values{{f::Bytes, QByteArray(r.tag)}, {f::Memo, QString::fromUtf8(r.memo) + QString::fromUtf8(r.tag)}};
        if (r.name) {
            values.push_back({f::Text, QString::fromUtf8(r.name)});
            values.push_back({f::Int32, r.i});
        }
        ASSERT_TRUE(db->add(values).isOk());
    }
    const auto byLength = [](const QString &a, const QString &b) { return a.size() < b.size(); };
    const struct {
        const char *field;
        bool descending;
        RecordDb::TextLess less;
        QStringList tags;
    } cases[] = {
        {"名", false, {}, {"c", "e", "f", "b", "a", "d"}},     // 李 C0EE < 王 CDF5; empty and never written tie
        {"名", true, {}, {"a", "d", "b", "c", "e", "f"}},
        {"i", false, {}, {"c", "f", "b", "e", "a", "d"}},
        {"i", true, {}, {"a", "d", "b", "e", "c", "f"}},
        {"名", false, byLength, {"c", "e", "f", "a", "b", "d"}}, // collator: by length only
        {"m", false, {}, {"d", "a", "c", "f", "b", "e"}},      // memo texts in byte order
        {"m", true, {}, {"e", "b", "f", "c", "a", "d"}},
    };
    for (bool inTransaction : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.field) + (c.descending ? " descending" : "") + (c.less ? " collated" : "")
                         + (inTransaction ? " in a transaction" : ""));
            if (inTransaction)
                ASSERT_TRUE(db->beginTransaction().isOk());
            ASSERT_TRUE(db->sortTo(targetPath, listTime, QString::fromUtf8(c.field), c.descending, {}, {"b", "m"}, c.less)
                            .isOk());
            if (inTransaction)
                db->rollback();
            auto sorted = openDb(targetPath);
            ASSERT_TRUE(sorted);
            const QStringList tags = columnTexts(*sorted, 1);
            EXPECT_EQ(tags, c.tags);
            const QStringList memos = columnTexts(*sorted, 2);
            ASSERT_EQ(memos.size(), tags.size());
            for (int n = 0; n < tags.size(); ++n)
                EXPECT_TRUE(memos[n].endsWith(tags[n])) << memos[n].toStdString();
        }
    }
}

// A source open for shared use is appended inside SQLite; one open exclusively
// goes through the handles. Either way the appended memo texts get ids of their
// own after the target's, and the target's own texts stay with their records.
TEST_F(RecordCopyTest, AppendedMemoTextsStayApartFromTheTargetsOwn)
{
    for (ShareMode sourceMode : {ShareMode::Exclusive, ShareMode::Shared}) {
        SCOPED_TRACE(sourceMode == ShareMode::Shared ? "shared source" : "exclusive source");
        auto target = numberedDb(targetPath, 3);
        ASSERT_TRUE(target);
        target->go(2);
        ASSERT_TRUE(target->removeCurrent().isOk()); // ids with a gap, memo ids too
        {
            auto source = numberedDb(sourcePath, 4);
            ASSERT_TRUE(source);
            source->go(1);
            ASSERT_TRUE(source->modify({{f::Memo, QString()}}).isOk()); // a record without memo text
        }
        auto source = openDb(sourcePath, sourceMode);
        ASSERT_TRUE(source);
        ASSERT_TRUE(target->appendFrom(*source).isOk());
        EXPECT_EQ(columnTexts(*target, f::Text), QStringList({"r1", "r3", "r1", "r2", "r3", "r4"}));
        EXPECT_EQ(columnTexts(*target, f::Memo), QStringList({"m1", "m3", "", "m2", "m3", "m4"}));
        // Each text is its record's alone: changing one changes no other.
        target->go(2);
        ASSERT_TRUE(target->appendMemo(f::Memo, QStringLiteral("+")).isOk());
        target->go(5);
        ASSERT_TRUE(target->modify({{f::Memo, QStringLiteral("新")}}).isOk());
        target.reset();
        target = openDb(targetPath);
        ASSERT_TRUE(target);
        EXPECT_EQ(columnTexts(*target, f::Memo), QStringList({"m1", "m3+", "", "m2", "新", "m4"}));
        EXPECT_TRUE(target->readEveryRecord().isOk());
        target.reset();
        source.reset();
        ASSERT_TRUE(RecordDb::removeFiles(targetPath) && RecordDb::removeFiles(sourcePath));
    }
}

// A record naming a memo text its memo file lacks: no copy, sorted or not, in a
// transaction or not, reports success with the text gone.
TEST_F(RecordCopyTest, AMissingMemoTextFailsTheCopy)
{
    {
        auto db = numberedDb(sourcePath, 5);
        ASSERT_TRUE(db);
    }
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file(QStringLiteral("s.edt")).toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DELETE FROM memo WHERE id = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    auto db = openDb(sourcePath);
    ASSERT_TRUE(db);
    for (bool inTransaction : {false, true}) {
        for (const char *key : {"", "i"}) {
            SCOPED_TRACE(std::string(inTransaction ? "in a transaction, " : "") + "sorted by '" + key + "'");
            if (inTransaction)
                ASSERT_TRUE(db->beginTransaction().isOk());
            const Status copied = *key ? db->sortTo(targetPath, listTime, QString::fromUtf8(key), false, {}, {"名", "m"})
                                       : db->copyTo(targetPath, listTime, {}, {"名", "m"});
            if (inTransaction)
                db->rollback();
            EXPECT_FALSE(copied.isOk());
            EXPECT_TRUE(copied.message().contains(QStringLiteral("s.edt"))) << copied.message().toStdString();
        }
    }
}

// A copy of every record with its memo texts takes the memo file whole; texts
// whose ids lie far apart (negative, past a million, at the edge of 64 bits, as a
// foreign or much-edited file may hold them) each stay with their record, in file
// order and sorted, and a record whose text is gone still fails the copy.
TEST_F(RecordCopyTest, MemoTextsWithIdsFarApartStayWithTheirRecords)
{
    {
        auto db = numberedDb(sourcePath, 6);
        ASSERT_TRUE(db);
    }
    const char *moves[][2] = {{"1", "-7"}, {"2", "67108864"}, {"3", "1099511627776"}, {"5", "9223372036854775807"}};
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file(QStringLiteral("s.edt")).toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, ("ATTACH '" + sourcePath.toStdString() + "' AS records").c_str(), nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    for (const auto &[from, to] : moves) {
        const std::string sql = std::string("UPDATE memo SET id = ") + to + " WHERE id = " + from
                                + "; UPDATE records.records SET c7 = " + to + " WHERE c7 = " + from;
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    sqlite3_close(raw);
    test::resealRecords(sourcePath);

    auto db = openDb(sourcePath);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->copyTo(targetPath, listTime).isOk());
    auto copy = openDb(targetPath);
    ASSERT_TRUE(copy);
    EXPECT_EQ(columnTexts(*copy, f::Memo), QStringList({"m1", "m2", "m3", "m4", "m5", "m6"}));
    copy.reset();
    ASSERT_TRUE(db->sortTo(targetPath, listTime, QStringLiteral("i"), true).isOk());
    copy = openDb(targetPath);
    ASSERT_TRUE(copy);
    EXPECT_EQ(columnTexts(*copy, f::Memo), QStringList({"m6", "m5", "m4", "m3", "m2", "m1"}));
    copy.reset();
    db.reset();

    ASSERT_EQ(sqlite3_open(dir.file(QStringLiteral("s.edt")).toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DELETE FROM memo WHERE id = 1099511627776", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    db = openDb(sourcePath);
    ASSERT_TRUE(db);
    const Status copied = db->sortTo(targetPath, listTime, QStringLiteral("i"));
    EXPECT_FALSE(copied.isOk());
    EXPECT_TRUE(copied.message().contains(QStringLiteral("s.edt"))) << copied.message().toStdString();
}

TEST_F(RecordCopyTest, AppendFromMatchesFieldsByName)
{
    auto target = makeDb(targetPath, {{QStringLiteral("m"), FieldType::Memo, 20},
                                      {QStringLiteral("名"), FieldType::Text, 20},
                                      {QStringLiteral("extra"), FieldType::Float, 20},
                                      {QStringLiteral("i"), FieldType::Text, 20}});
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->add({{2, QStringLiteral("先")}}).isOk());
    auto source = numberedDb(sourcePath, 3);
    ASSERT_TRUE(source);
    ASSERT_TRUE(target->appendFrom(*source).isOk());
    EXPECT_EQ(target->recordCount(), 4);
    EXPECT_EQ(columnTexts(*target, 2), QStringList({"先", "r1", "r2", "r3"}));
    EXPECT_EQ(columnTexts(*target, 1), QStringList({"", "m1", "m2", "m3"}));
    EXPECT_EQ(columnTexts(*target, 3), QStringList({"0", "0", "0", "0"}));
    EXPECT_EQ(columnTexts(*target, 4), QStringList({"", "1", "2", "3"})); // an int field into a text field
    EXPECT_FALSE(target->appendFrom(*target).isOk());
}

TEST_F(RecordCopyTest, AppendRefusedForOneRecordAppendsNothing)
{
    auto target = makeDb(targetPath, {{QStringLiteral("名"), FieldType::Text, 2}});
    ASSERT_TRUE(target);
    auto source = numberedDb(sourcePath, 12); // r10 .. r12 are longer than two bytes
    ASSERT_TRUE(source);
    EXPECT_FALSE(target->appendFrom(*source).isOk());
    EXPECT_EQ(target->recordCount(), 0);
    target.reset();
    target = openDb(targetPath);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->recordCount(), 0);
}

// A source open for shared use is read inside SQLite; one open exclusively goes
// record by record. Both must give the same pair.
TEST_F(RecordCopyTest, ReplaceContentKeepsThePairAndItsCreationTime)
{
    for (ShareMode sourceMode : {ShareMode::Exclusive, ShareMode::Shared}) {
        SCOPED_TRACE(sourceMode == ShareMode::Shared ? "shared source" : "exclusive source");
        const QString livePath = dir.file(QStringLiteral("xdgj.kvf"));
        auto live = numberedDb(livePath, 20);
        ASSERT_TRUE(live);
        auto source = numberedDb(sourcePath, 3);
        ASSERT_TRUE(source);
        source->go(2);
        ASSERT_TRUE(source->appendMemo(f::Memo, QStringLiteral("加")).isOk());
        source.reset();
        source = openDb(sourcePath, sourceMode);
        ASSERT_TRUE(source);
        live->go(15);
        ASSERT_TRUE(live->replaceContentFrom(*source).isOk());
        EXPECT_EQ(live->recordCount(), 3);
        EXPECT_EQ(live->recNo(), 1);
        EXPECT_EQ(columnTexts(*live, f::Memo), QStringList({"m1", "m2加", "m3"}));
        ASSERT_TRUE(live->add({{f::Text, QStringLiteral("新")}}).isOk());
        live.reset();
        source.reset();

        // The replacement was written into the live pair: it opens with its own creation time,
        // and the source pair is untouched.
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("xdgj.kvf.swap"))));
        live = openDb(livePath);
        ASSERT_TRUE(live);
        EXPECT_EQ(live->created(), createdTime());
        EXPECT_EQ(columnTexts(*live, f::Text), QStringList({"r1", "r2", "r3", "新"}));
        EXPECT_EQ(columnTexts(*live, f::Memo), QStringList({"m1", "m2加", "m3", ""}));
        source = openDb(sourcePath);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->recordCount(), 3);
    }
}

TEST_F(RecordCopyTest, ReplaceContentThatFailsLeavesEverything)
{
    const QString livePath = dir.file(QStringLiteral("xdgj.kvf"));
    auto live = numberedDb(livePath, 20);
    ASSERT_TRUE(live);
    // A source whose 名 is longer than the live field allows: refused record by record.
    auto source = makeDb(sourcePath, {{QStringLiteral("名"), FieldType::Text, 30}});
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->add({{1, QStringLiteral("短")}}).isOk());
    ASSERT_TRUE(source->add({{1, QStringLiteral("这是一个很长很长的名字")}}).isOk());
    live->go(7);
    EXPECT_FALSE(live->replaceContentFrom(*source).isOk());
    EXPECT_EQ(live->recordCount(), 20);
    EXPECT_EQ(live->recNo(), 7);
    EXPECT_EQ(live->text(f::Text), QStringLiteral("r7"));
    EXPECT_EQ(live->text(f::Memo), QStringLiteral("m7"));
    live.reset();
    live = openDb(livePath);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->recordCount(), 20);
    EXPECT_EQ(columnTexts(*live, f::Memo).last(), QStringLiteral("m20"));
}

TEST_F(RecordCopyTest, ReplaceContentInsideATransactionRollsBack)
{
    auto live = numberedDb(dir.file(QStringLiteral("xdgj.kvf")), 5);
    ASSERT_TRUE(live);
    auto source = numberedDb(sourcePath, 2);
    ASSERT_TRUE(source);
    ASSERT_TRUE(live->beginTransaction().isOk());
    ASSERT_TRUE(live->replaceContentFrom(*source).isOk());
    EXPECT_EQ(live->recordCount(), 2);
    live->rollback();
    EXPECT_EQ(live->recordCount(), 5);
    EXPECT_EQ(columnTexts(*live, f::Memo), QStringList({"m1", "m2", "m3", "m4", "m5"}));
}

} // namespace
