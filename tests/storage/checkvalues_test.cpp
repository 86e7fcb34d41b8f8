// Damage is found, never read as data: every record, memo text and journal entry
// carries a check value that each read proves, and a pair from before check
// values gets them once.
#include "common/gbk.h"
#include "storage/journal.h"
#include "storage/recorddb.h"
#include "storage/recordsql.h"

#include "support/rawsql.h"
#include "support/tempdir.h"
#include "testdb.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

const QDate kDay(2009, 1, 5);
constexpr int kRecords = 40;

QString memoOf(const QString &main)
{
    return RecordDb::memoPathFor(main);
}

// A pair with records, memo texts, an index and a journal, small enough to be
// copied a thousand times in seconds.
void makeFixture(const QString &path)
{
    auto db = numberedDb(path, kRecords);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->indexField(f::Text).isOk());
    for (int i = 1; i <= kRecords; ++i) {
        ASSERT_TRUE(db->go(i));
        ASSERT_TRUE(db->modify({{f::Float, 379.99 + i}, {f::Date, QDateTime(kDay.addDays(i), QTime(9, 0))}}).isOk());
        ASSERT_TRUE(db->appendMemo(f::Memo, QStringLiteral("，缴费%1元").arg(i)).isOk());
    }
    std::vector<JournalEntry> entries;
    for (int i = 1; i <= kRecords; ++i) {
        db->go(i);
        JournalEntry e;
        e.time = QDateTime(kDay, QTime(10, 0, i));
        e.household = db->currentOrigin().record;
        e.recordNo = i;
        e.name = QStringLiteral("户%1").arg(i);
        e.amount = Money::fromFen(1000 + i);
        e.detail = QStringLiteral("日志条目%1").arg(i);
        entries.push_back(e);
    }
    ASSERT_TRUE(appendJournal(*db, entries).isOk());
}

// Everything a reader can get out of the pair, through every kind of read, or the
// first read error.
Result<QStringList> contents(const QString &path)
{
    auto opened = RecordDb::open(path, ShareMode::Shared);
    if (!opened)
        return opened.status();
    RecordDb &db = **opened;
    if (Status whole = db.readEveryRecord(); !whole)
        return whole;
    QStringList out;
    for (db.first(); !db.atEnd(); db.skip()) {
        QString line = QString::number(db.currentOrigin().record);
        for (int k = 1; k <= db.fieldCount(); ++k)
            line += QLatin1Char('|') + db.text(k);
        out << line;
    }
    const Status scanned = db.scan({f::Text, f::Float, f::Date}, [&](const RecordDb::ScanRow &row) {
        out << row.text(0) + row.text(1) + row.text(2);
        return true;
    });
    if (!scanned)
        return scanned;
    for (int i : {1, 17, kRecords}) {
        const Result<std::vector<int>> found = db.findEqual({{f::Text, QStringLiteral("r%1").arg(i)}});
        if (!found)
            return found.status();
        out << QStringLiteral("found %1 at %2").arg(i).arg(found->empty() ? 0 : found->front());
    }
    const Result<RecordDb::AmountTotals> totals = db.amountTotals(f::Text, {f::Float});
    if (!totals)
        return totals.status();
    out << QString::number(totals->fen.front());
    const Result<std::vector<JournalEntry>> journal = journalOfDay(db, kDay);
    if (!journal)
        return journal.status();
    for (const JournalEntry &e : *journal)
        out << QStringLiteral("%1 %2 %3 %4 %5").arg(e.id).arg(e.household).arg(e.name, e.detail).arg(e.amount.fen());
    if (!db.readStatus())
        return db.readStatus();
    return out;
}

// The first line where two readings differ, for a message that fits on a screen.
std::string difference(const QStringList &read, const QStringList &expected)
{
    for (qsizetype i = 0; i < std::max(read.size(), expected.size()); ++i) {
        const QString a = i < read.size() ? read[i] : QStringLiteral("(none)");
        const QString b = i < expected.size() ? expected[i] : QStringLiteral("(none)");
        if (a != b)
            return QStringLiteral("line %1: read \"%2\", was \"%3\"").arg(i).arg(a, b).toStdString();
    }
    return {};
}

qsizetype offsetOf(const QString &file, const QByteArray &bytes)
{
    return fileBytes(file).indexOf(bytes);
}

class CheckValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        makeFixture(pristine);
        const Result<QStringList> read = contents(pristine);
        ASSERT_TRUE(read.isOk()) << read.message().toStdString();
        expected = *read;
        mainBytes = fileBytes(pristine);
        memoBytes = fileBytes(memoOf(pristine));
    }

    // The pristine pair with one byte of one file changed.
    void damage(bool inMemo, qsizetype offset, char change)
    {
        QByteArray main = mainBytes, memo = memoBytes;
        QByteArray &bytes = inMemo ? memo : main;
        bytes[offset] = char(bytes[offset] ^ change);
        writeBytes(work, main);
        writeBytes(memoOf(work), memo);
    }

    // Refused, or read exactly as it was: never read changed.
    void expectNoSilentChange(const std::string &what)
    {
        const Result<QStringList> read = contents(work);
        if (read) {
            EXPECT_TRUE(*read == expected) << what << ": opened and read changed, " << difference(*read, expected);
        } else {
            EXPECT_NE(read.code(), StatusCode::Ok) << what;
        }
    }

    TempDir dir;
    QString pristine = dir.file(QStringLiteral("p.kvf"));
    QString work = dir.file(QStringLiteral("w.kvf"));
    QStringList expected;
    QByteArray mainBytes, memoBytes;
};

TEST_F(CheckValues, AChangedByteInAnyPartIsRefusedOrChangesNothing)
{
    const struct {
        const char *what;
        bool inMemo;
        qsizetype offset;
    } cases[] = {
        {"a record's name", false, offsetOf(pristine, "r17")},
        {"a record's number", false, offsetOf(pristine, "r17") - 4},
        {"a memo text", true, offsetOf(memoOf(pristine), "m17")},
        {"a journal entry's words", false, offsetOf(pristine, gbk::encodeLossy(QStringLiteral("日志条目17")))},
        {"the main file's header", false, 28},
        {"the memo file's header", true, 28},
        {"the main file's schema", false, 100 + 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.offset, 0);
        for (const char change : {'\x01', '\x20', '\x80'}) {
            damage(c.inMemo, c.offset, change);
            expectNoSilentChange(c.what);
        }
    }
}

TEST_F(CheckValues, AThousandRandomChangedBytesAreEachRefusedOrChangeNothing)
{
    QRandomGenerator random(20270105);
    int refused = 0;
    for (int i = 0; i < 1000; ++i) {
        const bool inMemo = random.bounded(3) == 0;
        const qsizetype size = inMemo ? memoBytes.size() : mainBytes.size();
        const qsizetype offset = qsizetype(random.bounded(quint32(size)));
        const char change = char(1 + random.bounded(255));
        damage(inMemo, offset, change);
        const Result<QStringList> read = contents(work);
        if (!read) {
            ++refused;
            continue;
        }
        EXPECT_TRUE(*read == expected) << (inMemo ? "memo" : "main") << " file, offset " << offset << ", xor "
                                       << int(uchar(change)) << ": " << difference(*read, expected);
    }
    EXPECT_GT(refused, 0);
}

// A record changed behind the program's back, whatever its form, is named by its
// position and name when read.
TEST_F(CheckValues, AChangedRecordIsAReadErrorNamingTheHousehold)
{
    runSql(pristine, "UPDATE records SET c4 = 379.96 WHERE c1 = CAST('r17' AS BLOB)");
    const Result<std::unique_ptr<RecordDb>> refused = RecordDb::open(pristine, ShareMode::Shared); // the whole-file check
    ASSERT_FALSE(refused.isOk());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("第17条记录（r17）"))) << refused.message().toStdString();
    auto opened = RecordDb::open(pristine, ShareMode::Shared, OpenCheck::Header);
    ASSERT_TRUE(opened.isOk());
    RecordDb *db = opened->get();
    ASSERT_TRUE(db->go(17));
    EXPECT_EQ(db->number(f::Float), 0); // nothing read from it
    EXPECT_FALSE(db->readStatus().isOk());
    EXPECT_TRUE(db->readStatus().message().contains(QStringLiteral("第17条记录（r17）"))) << db->readStatus().message().toStdString();
    EXPECT_TRUE(db->readStatus().message().contains(pristine));
    EXPECT_FALSE(db->modify({{f::Int32, 1}}).isOk());
}

TEST_F(CheckValues, AChangedJournalEntryIsAReadErrorNamingTheEntry)
{
    runSql(pristine, "UPDATE journal SET amount = 100000 WHERE id = 7");
    const Result<std::unique_ptr<RecordDb>> refused = RecordDb::open(pristine, ShareMode::Shared); // the whole-file check
    ASSERT_FALSE(refused.isOk());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("账务日志第7条"))) << refused.message().toStdString();
    auto opened = RecordDb::open(pristine, ShareMode::Shared, OpenCheck::Header);
    ASSERT_TRUE(opened.isOk());
    RecordDb *db = opened->get();
    const Result<std::vector<JournalEntry>> day = journalOfDay(*db, kDay);
    ASSERT_FALSE(day.isOk());
    EXPECT_TRUE(day.message().contains(QStringLiteral("账务日志第7条"))) << day.message().toStdString();
    const Status whole = db->readEveryRecord();
    EXPECT_FALSE(whole.isOk());
    EXPECT_TRUE(whole.message().contains(QStringLiteral("账务日志第7条")));
    // A later entry vouches for the one before it: one taken out breaks the chain.
    runSql(pristine, "UPDATE journal SET amount = (SELECT amount FROM journal WHERE id = 6) + 1 WHERE id = 7");
    auto reopened = RecordDb::open(pristine, ShareMode::Shared, OpenCheck::Header);
    ASSERT_TRUE(reopened.isOk());
    RecordDb *again = reopened->get();
    runSql(pristine, "DELETE FROM journal WHERE id = 7");
    EXPECT_FALSE(again->readEveryRecord().isOk());
}

// A pair large enough that the whole-file check proves its records in parts, on
// connections of their own: a changed record is found in any part, and named.
TEST(CheckValuesInParts, AChangedRecordInAnyPartIsRefusedByName)
{
    TempDir dir;
    const QString pristine = dir.file(QStringLiteral("big.kvf"));
    constexpr int kMany = 70000; // two parts
    ASSERT_TRUE(numberedDb(pristine, kMany));
    for (int record : {1, kMany / 2, kMany / 2 + 1, kMany}) {
        SCOPED_TRACE(record);
        const QString damaged = dir.file(QStringLiteral("d%1.kvf").arg(record));
        EXPECT_TRUE(QFile::copy(pristine, damaged) && QFile::copy(memoOf(pristine), memoOf(damaged)));
        const QByteArray change = "UPDATE records SET " + stored::column(f::Int32) + " = 0 WHERE id = " + QByteArray::number(record);
        runSql(damaged, change.constData());
        const Result<std::unique_ptr<RecordDb>> refused = RecordDb::open(damaged, ShareMode::Shared);
        EXPECT_FALSE(refused.isOk());
        EXPECT_TRUE(refused.message().contains(QStringLiteral("第%1条记录（r%1）").arg(record))) << refused.message().toStdString();
    }
    EXPECT_TRUE(RecordDb::open(pristine, ShareMode::Shared).isOk());
}

// A pair written before household ids and check values reads as it is, with its
// record ids standing in for household ids, and gets both on the upgrade, in one
// step with what the caller writes.
TEST(CheckValuesUpgrade, APairFromBeforeIsReadAsItIsAndUpgradedOnce)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("old.kvf"));
    makeFixture(path);
    // As the program wrote pairs before: no household ids, no check values.
    runSql(path, "CREATE TABLE r2 AS SELECT * FROM records; DROP TABLE records;");
    {
        QByteArray columns;
        for (int k = 1; k <= f::Count; ++k)
            columns += ", " + stored::column(k);
        const QByteArray sql = "CREATE TABLE records(id INTEGER PRIMARY KEY" + columns + "); INSERT INTO records SELECT id"
                               + columns + " FROM r2; DROP TABLE r2; CREATE INDEX records_c1 ON records(c1);"
                                           "ALTER TABLE journal DROP COLUMN chk; ALTER TABLE journal DROP COLUMN origin;";
        runSql(path, sql.constData());
        runSql(memoOf(path), "ALTER TABLE memo DROP COLUMN chk");
    }
    {
        auto db = openDb(path, ShareMode::Shared);
        ASSERT_TRUE(db);
        EXPECT_FALSE(db->hasCheckValues());
        EXPECT_TRUE(db->readEveryRecord().isOk()) << db->readStatus().message().toStdString();
        db->go(5);
        EXPECT_EQ(db->currentOrigin().record, 5);
        EXPECT_EQ(db->text(f::Memo), QStringLiteral("m5，缴费5元"));
        ASSERT_TRUE(db->modify({{f::Int32, 55}}).isOk()); // still written in its own form
        // A failed upgrade leaves it as it was.
        EXPECT_FALSE(db->upgradeFormat([] { return Status::error(StatusCode::Io, QStringLiteral("磁盘已满")); }).isOk());
        EXPECT_FALSE(db->hasCheckValues());
        EXPECT_EQ(db->text(f::Int32), QStringLiteral("55"));
    }
    auto db = openDb(path);
    ASSERT_TRUE(db);
    bool also = false;
    const Status upgraded = db->upgradeFormat([&] {
        also = true;
        return Status();
    });
    ASSERT_TRUE(upgraded.isOk()) << upgraded.message().toStdString();
    EXPECT_TRUE(also);
    EXPECT_TRUE(db->hasCheckValues());
    db.reset();
    auto reopened = openDb(path);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->hasCheckValues());
    EXPECT_TRUE(reopened->readEveryRecord().isOk()) << reopened->readStatus().message().toStdString();
    reopened->go(5);
    EXPECT_EQ(reopened->currentOrigin().record, 5);
    EXPECT_EQ(reopened->text(f::Int32), QStringLiteral("55"));
    EXPECT_EQ(journalOfDay(*reopened, kDay).value().size(), size_t(kRecords));
    // From now on a change behind the program's back is found.
    reopened.reset();
    runSql(path, "UPDATE records SET c2 = 56 WHERE id = 5");
    EXPECT_FALSE(RecordDb::open(path, ShareMode::Shared).isOk());
}

} // namespace
