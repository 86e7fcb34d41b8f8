// The files of a pair: damaged, foreign and missing files give errors and stay
// as they are; exclusive use; file copies; the crash-safe swap of a whole pair.
#include "storage/recorddb.h"

#include "support/tempdir.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

class RecordFilesTest : public ::testing::Test {
protected:
    TempDir dir;
    QString path = dir.file(QStringLiteral("xdgj.kvf"));
    QString memo = dir.file(QStringLiteral("xdgj.edt"));

    void makePair(const QString &mainPath, int records)
    {
        auto db = numberedDb(mainPath, records);
        ASSERT_TRUE(db);
    }
};

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

TEST_F(RecordFilesTest, DamagedOrMismatchedPairsGiveErrorsAndStayAsTheyAre)
{
    const QString otherPath = dir.file(QStringLiteral("other.kvf"));
    makePair(otherPath, 2);
    const QByteArray otherMain = fileBytes(otherPath);
    const QByteArray otherMemo = fileBytes(dir.file(QStringLiteral("other.edt")));
    const struct {
        const char *what;
        std::function<void(const QString &main, const QString &memo)> damage;
    } cases[] = {
        {"memo file of another pair", [&](const QString &, const QString &m) { writeBytes(m, otherMemo); }},
        {"main file of another pair", [&](const QString &p, const QString &) { writeBytes(p, otherMain); }},
        {"main file truncated", [](const QString &p, const QString &) { writeBytes(p, fileBytes(p).left(fileBytes(p).size() / 2)); }},
        {"memo file truncated", [](const QString &, const QString &m) { writeBytes(m, fileBytes(m).left(5000)); }},
        {"main file cut to its header", [](const QString &p, const QString &) { writeBytes(p, fileBytes(p).left(60)); }},
        {"main file empty", [](const QString &p, const QString &) { writeBytes(p, {}); }},
        {"memo file empty", [](const QString &, const QString &m) { writeBytes(m, {}); }},
        {"main file random bytes", [](const QString &p, const QString &) { writeBytes(p, randomBytes(8192)); }},
        {"memo file random bytes", [](const QString &, const QString &m) { writeBytes(m, randomBytes(8192)); }},
        {"main and memo swapped", [](const QString &p, const QString &m) {
             const QByteArray a = fileBytes(p);
             writeBytes(p, fileBytes(m));
             writeBytes(m, a);
         }},
        {"a text file", [](const QString &p, const QString &) { writeBytes(p, "[东庄]\r\nyy=东庄\r\n"); }},
    };
    for (const auto &c : cases) {
        makePair(path, 600); // more than a few pages, so truncation cuts records
        c.damage(path, memo);
        const QByteArray mainBefore = fileBytes(path);
        const QByteArray memoBefore = fileBytes(memo);
        for (ShareMode mode : {ShareMode::Shared, ShareMode::Exclusive}) {
            Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path, mode);
            EXPECT_FALSE(db.isOk()) << c.what;
            EXPECT_FALSE(db.message().isEmpty()) << c.what;
        }
        EXPECT_EQ(fileBytes(path), mainBefore) << c.what;
        EXPECT_EQ(fileBytes(memo), memoBefore) << c.what;
        EXPECT_TRUE(RecordDb::removeFiles(path));
    }
}

TEST_F(RecordFilesTest, ForeignMemoFileIsNamedInTheError)
{
    makePair(path, 1);
    makePair(dir.file(QStringLiteral("b.kvf")), 1);
    QFile::remove(memo);
    ASSERT_TRUE(QFile::copy(dir.file(QStringLiteral("b.edt")), memo));
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path);
    ASSERT_FALSE(db.isOk());
    EXPECT_TRUE(db.message().contains(QStringLiteral("不配套"))) << db.message().toStdString();
}

TEST_F(RecordFilesTest, MissingFilesAreNeverCreated)
{
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path);
    EXPECT_FALSE(db.isOk());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(memo));

    makePair(path, 1);
    ASSERT_TRUE(QFile::remove(memo));
    db = RecordDb::open(path);
    EXPECT_FALSE(db.isOk());
    EXPECT_TRUE(db.message().contains(QStringLiteral("xdgj.edt"))) << db.message().toStdString();
    EXPECT_FALSE(QFile::exists(memo));

    ASSERT_TRUE(QFile::rename(path, memo));
    db = RecordDb::open(path);
    EXPECT_FALSE(db.isOk());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"xdgj.edt"}));
}

TEST_F(RecordFilesTest, FileSystemCopyKeepsCreationTimeAndRecords)
{
    makePair(path, 4);
    const QString copy = dir.file(QStringLiteral("备份.kvf"));
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(QFile::copy(memo, dir.file(QStringLiteral("备份.edt"))));
    auto db = openDb(copy);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->created(), createdTime());
    EXPECT_EQ(columnTexts(*db, f::Memo), QStringList({"m1", "m2", "m3", "m4"}));
}

TEST_F(RecordFilesTest, ExclusiveUseShutsOutEveryOtherOpen)
{
    makePair(path, 3);
    {
        auto first = openDb(path, ShareMode::Exclusive);
        ASSERT_TRUE(first);
        for (ShareMode mode : {ShareMode::Shared, ShareMode::Exclusive}) {
            Result<std::unique_ptr<RecordDb>> second = RecordDb::open(path, mode);
            ASSERT_FALSE(second.isOk());
            EXPECT_TRUE(second.message().contains(QStringLiteral("正被另一个程序使用"))) << second.message().toStdString();
        }
        // The holder goes on working.
        first->go(2);
        ASSERT_TRUE(first->modify({{f::Text, QStringLiteral("改")}}).isOk());
    }
    auto again = openDb(path, ShareMode::Exclusive);
    ASSERT_TRUE(again);
    EXPECT_EQ(columnTexts(*again, f::Text), QStringList({"r1", "改", "r3"}));
}

TEST_F(RecordFilesTest, SharedOpensLiveSideBySide)
{
    makePair(path, 2);
    auto a = openDb(path, ShareMode::Shared);
    auto b = openDb(path, ShareMode::Shared);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->recordCount(), 2);
}

TEST_F(RecordFilesTest, ReplacePairPutsTheNewPairInPlace)
{
    makePair(path, 3);
    const QString tep = dir.file(QStringLiteral("tep.kvf"));
    makePair(tep, 5);
    ASSERT_TRUE(replacePair(tep, path).isOk());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"xdgj.edt", "xdgj.kvf"}));
    auto db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 5);
    EXPECT_EQ(columnTexts(*db, f::Memo).last(), QStringLiteral("m5"));
}

TEST_F(RecordFilesTest, ReplacePairRefusesBadArguments)
{
    makePair(path, 1);
    EXPECT_FALSE(replacePair(path, path).isOk());
    TempDir elsewhere;
    const QString far = elsewhere.file(QStringLiteral("tep.kvf"));
    makePair(far, 1);
    EXPECT_FALSE(replacePair(far, path).isOk());
    EXPECT_FALSE(replacePair(dir.file(QStringLiteral("missing.kvf")), path).isOk());
    auto db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 1);
}

// A swap interrupted at any step is finished by the next open of the target.
TEST_F(RecordFilesTest, NextOpenFinishesAnInterruptedSwap)
{
    const QString tep = dir.file(QStringLiteral("tep.kvf"));
    const QString tepMemo = dir.file(QStringLiteral("tep.edt"));
    const QString intent = path + QStringLiteral(".swap");
    const struct {
        const char *state;
        std::function<void()> interrupt;
    } cases[] = {
        {"intent written, nothing renamed", [] {}},
        {"main file renamed, memo file not", [&] { ASSERT_TRUE(QFile::remove(path) && QFile::rename(tep, path)); }},
        {"both renamed, intent left",
         [&] { ASSERT_TRUE(QFile::remove(path) && QFile::rename(tep, path) && QFile::remove(memo) && QFile::rename(tepMemo, memo)); }},
    };
    for (const auto &c : cases) {
        makePair(path, 3);
        makePair(tep, 7);
        writeBytes(intent, "tep.kvf");
        writeBytes(path + QStringLiteral("-journal"), randomBytes(512)); // left by the old pair
        c.interrupt();
        auto db = openDb(path);
        ASSERT_TRUE(db) << c.state;
        EXPECT_EQ(db->recordCount(), 7) << c.state;
        EXPECT_EQ(columnTexts(*db, f::Memo), QStringList({"m1", "m2", "m3", "m4", "m5", "m6", "m7"})) << c.state;
        db.reset();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"xdgj.edt", "xdgj.kvf"})) << c.state;
    }
}

TEST_F(RecordFilesTest, AnUnreadableSwapIntentStopsTheOpen)
{
    makePair(path, 1);
    for (const QByteArray &content : {QByteArray("../x.kvf"), QByteArray("xdgj.kvf"), QByteArray()}) {
        writeBytes(path + QStringLiteral(".swap"), content);
        EXPECT_FALSE(RecordDb::open(path).isOk()) << content.constData();
    }
    ASSERT_TRUE(QFile::exists(path));
}

} // namespace
