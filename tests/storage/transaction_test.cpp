// The scoped transaction, the change counter and the pair identity: what a cache
// and every money operation rely on.
#include "storage/recorddb.h"

#include "support/tempdir.h"
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

class TransactionTest : public ::testing::Test {
protected:
    // The paths are built from dir, so it has to be declared first.
    TempDir dir;
    QString path = dir.file(QStringLiteral("t.kvf"));
    QString otherPath = dir.file(QStringLiteral("o.kvf"));
};

TEST_F(TransactionTest, EveryCommittedWriteMovesTheCounterAndItSurvivesReopening)
{
    auto db = numberedDb(path, 3);
    auto other = numberedDb(otherPath, 2);
    ASSERT_TRUE(db && other);
    // The cases run in turn on one database, so each go() counts on what the earlier ones left:
    // four records after the add, three after the remove.
    const struct {
        const char *what;
        std::function<Status(RecordDb &)> write;
    } cases[] = {
        {"add", [](RecordDb &d) { return d.add({{f::Text, QStringLiteral("新")}}); }},
        {"modify", [](RecordDb &d) { d.go(1); return d.modify({{f::Float, 2.5}}); }},
        {"append memo", [](RecordDb &d) { d.go(2); return d.appendMemo(f::Memo, QStringLiteral("+")); }},
        {"remove", [](RecordDb &d) { d.go(1); return d.removeCurrent(); }},
        {"append from", [&](RecordDb &d) { return d.appendFrom(*other); }},
        {"replace content", [&](RecordDb &d) { return d.replaceContentFrom(*other); }},
        {"transaction of several writes",
         [](RecordDb &d) {
             // The early returns below leave t uncommitted, and its destructor then rolls back, so
             // a failing step cannot leave half of the writes behind.
             RecordDb::Transaction t(d);
             if (!t.status())
                 return t.status();
             d.go(1);
             if (Status s = d.modify({{f::Int32, 7}}); !s)
                 return s;
             if (Status s = d.add(); !s)
                 return s;
             return t.commit();
         }},
        {"empty transaction", [](RecordDb &d) { return RecordDb::Transaction(d).commit(); }},
    };
    // The counter only has to grow, by whatever step. The last case commits a transaction without
    // any write, and even that must move it.
    for (const auto &c : cases) {
        const qint64 before = db->changeCounter();
        ASSERT_TRUE(c.write(*db).isOk()) << c.what;
        EXPECT_GT(db->changeCounter(), before) << c.what;
    }
    const qint64 last = db->changeCounter();
    // Closing first makes the reopened handle take the counter from the file and not from memory.
    db.reset();
    db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->changeCounter(), last);
}

TEST_F(TransactionTest, WhatChangesNothingLeavesTheCounterAndTheFile)
{
    auto db = numberedDb(path, 3);
    ASSERT_TRUE(db);
    // The refused text has eight Chinese characters, too many for a field of 10 bytes. The sort
    // writes to the path the copy has just filled, so it must accept an existing target.
    const struct {
        const char *what;
        std::function<void(RecordDb &)> act;
    } cases[] = {
        {"refused value", [](RecordDb &d) { d.go(1); EXPECT_FALSE(d.modify({{f::Text, QStringLiteral("十一个字节的文本")}}).isOk()); }},
        {"rollback",
         [](RecordDb &d) {
             ASSERT_TRUE(d.beginTransaction().isOk());
             ASSERT_TRUE(d.add().isOk());
             d.rollback();
         }},
        {"copy", [&](RecordDb &d) { ASSERT_TRUE(d.copyTo(otherPath, createdTime()).isOk()); }},
        {"sort", [&](RecordDb &d) { ASSERT_TRUE(d.sortTo(otherPath, createdTime(), QStringLiteral("i"), true).isOk()); }},
        {"reading", [](RecordDb &d) { columnTexts(d, f::Memo); }},
    };
    for (const auto &c : cases) {
        const qint64 before = db->changeCounter();
        // Reads the main file's bytes past the open handle, so a write that left the counter alone
        // would still be noticed.
        const QByteArray mainBefore = fileBytes(path);
        c.act(*db);
        EXPECT_EQ(db->changeCounter(), before) << c.what;
        EXPECT_EQ(fileBytes(path), mainBefore) << c.what;
    }
}

TEST_F(TransactionTest, BothFilesCarryThePairIdentityAndACopyGetsItsOwn)
{
    // Declared outside the block so that it outlives the handle; the pair is closed at the end of
    // the block and opened again below.
    QByteArray identity;
    {
        auto db = numberedDb(path, 2);
        ASSERT_TRUE(db);
        identity = db->pairIdentity();
        EXPECT_FALSE(identity.isEmpty());
        ASSERT_TRUE(db->copyTo(otherPath, createdTime()).isOk());
    }
    auto db = openDb(path);
    auto copy = openDb(otherPath);
    ASSERT_TRUE(db && copy);
    EXPECT_EQ(db->pairIdentity(), identity);
    // Were the two identities equal, a copy could not be told from the pair it was made from.
    EXPECT_NE(copy->pairIdentity(), identity);
}

TEST_F(TransactionTest, CommittedTransactionLands)
{
    {
        auto db = numberedDb(path, 3);
        ASSERT_TRUE(db);
        const qint64 before = db->changeCounter();
        // Declared after db, so it is destroyed first, while the database it refers to still
        // exists.
        RecordDb::Transaction t(*db);
        ASSERT_TRUE(t.status().isOk());
        // The writes go through db itself; whatever is written between the start of t and its
        // commit belongs to the transaction.
        db->go(2);
        ASSERT_TRUE(db->modify({{f::Text, QStringLiteral("改")}}).isOk());
        ASSERT_TRUE(db->appendMemo(f::Memo, QStringLiteral("+")).isOk());
        ASSERT_TRUE(db->add({{f::Text, QStringLiteral("新")}, {f::Memo, QStringLiteral("新备注")}}).isOk());
        ASSERT_TRUE(t.commit().isOk());
        EXPECT_FALSE(db->inTransaction());
        // A second commit must report an error rather than pass for another successful one.
        EXPECT_FALSE(t.commit().isOk()); // once only
        EXPECT_GT(db->changeCounter(), before);
    }
    auto db = openDb(path);
    ASSERT_TRUE(db);
    // Read through a new handle: record 2 has its new text and its memo grew from "m2" to "m2+",
    // while records 1 and 3 are untouched.
    EXPECT_EQ(columnTexts(*db, f::Text), QStringList({"r1", "改", "r3", "新"}));
    EXPECT_EQ(columnTexts(*db, f::Memo), QStringList({"m1", "m2+", "m3", "新备注"}));
}

TEST_F(TransactionTest, LeavingTheScopeUncommittedRollsBack)
{
    auto db = numberedDb(path, 3);
    ASSERT_TRUE(db);
    const qint64 before = db->changeCounter();
    // Both files are kept byte by byte, because the transaction below writes to records and memos
    // alike and has to leave no trace in either.
    const QByteArray mainBefore = fileBytes(path);
    const QByteArray memoBefore = fileBytes(RecordDb::memoPathFor(path));
    db->go(3);
    {
        RecordDb::Transaction t(*db);
        ASSERT_TRUE(t.status().isOk());
        db->go(2);
        ASSERT_TRUE(db->modify({{f::Text, QStringLiteral("改")}}).isOk());
        ASSERT_TRUE(db->appendMemo(f::Memo, QStringLiteral("+")).isOk());
        db->go(1);
        // Deleting record 1 shifts the others, so the rollback has to restore positions as well as
        // values.
        ASSERT_TRUE(db->removeCurrent().isOk());
        ASSERT_TRUE(db->add({{f::Memo, QStringLiteral("新备注")}}).isOk());
        // Position 3 is the added record at this point, since 改 and r3 moved up to 1 and 2. After
        // the rollback the same number means r3 again.
        db->go(3);
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(db->recNo(), 3);
    EXPECT_EQ(db->changeCounter(), before);
    EXPECT_EQ(columnTexts(*db, f::Text), QStringList({"r1", "r2", "r3"}));
    EXPECT_EQ(columnTexts(*db, f::Memo), QStringList({"m1", "m2", "m3"}));
    // The handle is closed before the comparison, so anything written on closing would show as
    // well.
    db.reset();
    EXPECT_EQ(fileBytes(path), mainBefore);
    EXPECT_EQ(fileBytes(RecordDb::memoPathFor(path)), memoBefore);
}

TEST_F(TransactionTest, ATransactionThatCannotBeginLeavesTheOpenOneAlone)
{
    auto db = numberedDb(path, 1);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->beginTransaction().isOk());
    ASSERT_TRUE(db->add().isOk());
    {
        // The outer transaction was started by hand, so this one fails to begin. It owns nothing,
        // and its destructor must not roll back the outer one.
        RecordDb::Transaction inner(*db);
        EXPECT_FALSE(inner.status().isOk());
        EXPECT_FALSE(inner.commit().isOk());
    }
    EXPECT_TRUE(db->inTransaction());
    ASSERT_TRUE(db->commit().isOk());
    // The first record plus the one added before the inner attempt; a rollback by inner would have
    // lost the second.
    EXPECT_EQ(db->recordCount(), 2);
}

} // namespace
