/*
 * Checks the stored copy of the village tree and the stamp that tells whether the copy may still
 * be used. A tree's items and a stamp are encoded to bytes and decoded again, and damaged bytes
 * must give no tree. saveTreeCache and loadTreeCache do the same through a file, where loading
 * also needs the stamp to equal the one saved. The last test reads stamps from a live database and
 * village registry to see which part moves with which change.
 */
#include "subscribers/treecache.h"

#include "common/gbk.h"
#include "subscribers/subscriberfixture.h"
#include "support/tempdir.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// The records carry their database numbers, from 2 on. 空村 has no subscribers, and 西庄东庄 contains
// the names of two villages, so the tree is not merely one subscriber under each village.
VillageTree sampleTree()
{
    return VillageTree::build({QStringLiteral("东庄"), QStringLiteral("西庄"), QStringLiteral("空村")},
                              {{2, QStringLiteral("张三"), QStringLiteral("东庄1号")},
                               {3, QStringLiteral("李四"), QStringLiteral("西庄东庄")},
                               {4, QStringLiteral("Ab·王"), QStringLiteral("东庄")}});
}

// The three parts stand for the database pair, its change counter and the content of the village
// registry. The counter leaves room for a value on either side.
const TreeStamp kStamp{QByteArrayLiteral("pair-0123456789abcdef"), 41,
                       QCryptographicHash::hash("[东庄]", QCryptographicHash::Sha256)};

} // namespace

TEST(TreeCache, RoundTripsTheStampAndEveryItem)
{
    const TreeCacheContent content{kStamp, sampleTree().items()};
    const std::optional<QByteArray> bytes = encodeTreeCache(content);
    ASSERT_TRUE(bytes);
    // Texts are stored in GBK.
    EXPECT_TRUE(bytes->contains(*gbk::encode(QStringLiteral("张三"))));
    const auto back = decodeTreeCache(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, content);
}

TEST(TreeCache, AnEmptyTreeRoundTrips)
{
    const auto bytes = encodeTreeCache({kStamp, {}});
    ASSERT_TRUE(bytes);
    const auto back = decodeTreeCache(*bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->items.empty());
}

TEST(TreeCache, RefusesTextsGbkCannotCarry)
{
    // The encoder gives no result for such a text instead of storing a substitute for the
    // character.
    EXPECT_FALSE(encodeTreeCache({kStamp, {VillageTree::villageItem(QStringLiteral("村😀"))}}));
}

TEST(TreeCache, DamagedContentIsNotATree)
{
    const QByteArray good = *encodeTreeCache({kStamp, sampleTree().items()});
    std::vector<QByteArray> damaged;
    damaged.push_back(QByteArray());
    damaged.push_back(good.left(good.size() - 1));        // truncated
    damaged.push_back(good.left(12));
    damaged.push_back(good + 'x');                         // trailing byte
    // The positions run from the first byte to the last. XOR with a value other than zero changes
    // the byte whatever it was, so each copy really differs from the good one.
    for (int at : {0, 5, 7, 12, 30, 40, int(good.size()) / 2, int(good.size()) - 1}) {
        QByteArray flipped = good;
        flipped[at] = char(flipped[at] ^ 0x5a);
        damaged.push_back(flipped);
    }
    damaged.push_back(QByteArray(4096, '\xff'));
    for (const QByteArray &bytes : damaged)
        EXPECT_FALSE(decodeTreeCache(bytes)) << bytes.toHex().left(40).toStdString();
}

TEST(TreeCache, AWholeFileWithABadStructureIsNotATree)
{
    // Checksummed correctly but a subscriber comes before any village.
    const std::vector<TreeItem> orphan = {{QStringLiteral("张三"), 1, 2, 3, 2}};
    // The encoder doesn't check the order of items, so it yields bytes here; refusing them is up
    // to the decoder.
    EXPECT_FALSE(decodeTreeCache(*encodeTreeCache({kStamp, orphan})));
}

TEST(TreeCache, IsReadOnlyWhenItsStampIsTheCurrentState)
{
    test::TempDir dir;
    LocalFileSystem fs;
    const QString path = dir.file("sxk");
    // No file has been written yet, which counts as having no cached tree.
    EXPECT_FALSE(loadTreeCache(fs, path, kStamp));
    for (const QByteArray &content : {QByteArray(), QByteArray("V")}) {
        ASSERT_TRUE(fs.writeAll(path, content));
        EXPECT_FALSE(loadTreeCache(fs, path, kStamp));
    }
    // Saving replaces the useless content that the loop left at this path.
    ASSERT_TRUE(saveTreeCache(fs, path, sampleTree(), kStamp));
    const auto loaded = loadTreeCache(fs, path, kStamp);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->items(), sampleTree().items());
    // 空村 is counted although nobody lives there.
    EXPECT_EQ(loaded->villageCount(), 3);

    struct Case { const char *what; TreeStamp stamp; };
    // Each stamp differs from the saved one in a single part. A newer counter is refused just like
    // an older one: the stamps must be equal, not merely recent enough.
    const Case others[] = {
        {"another pair", {QByteArrayLiteral("pair-other"), kStamp.changeCounter, kStamp.villagesDigest}},
        {"an older counter", {kStamp.pairIdentity, kStamp.changeCounter - 1, kStamp.villagesDigest}},
        {"a newer counter", {kStamp.pairIdentity, kStamp.changeCounter + 1, kStamp.villagesDigest}},
        {"another pz.ini", {kStamp.pairIdentity, kStamp.changeCounter, QByteArray(32, '\0')}},
    };
    for (const Case &c : others)
        EXPECT_FALSE(loadTreeCache(fs, path, c.stamp)) << c.what;
}

TEST(TreeStamp, FollowsTheDatabaseAndTheRegistry)
{
    test::SubscriberFixture f;
    f.addHouseholds({{QStringLiteral("张三"), QStringLiteral("东庄")}});
    RecordDb &db = f.db();

    // No village has been registered by this test yet, and a stamp must be available all the same.
    const std::optional<TreeStamp> missing = readTreeStamp(db, f.files, f.registry());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->pairIdentity, db.pairIdentity());
    EXPECT_FALSE(missing->pairIdentity.isEmpty());

    f.registerVillages({QStringLiteral("东庄")});
    const std::optional<TreeStamp> registered = readTreeStamp(db, f.files, f.registry());
    ASSERT_TRUE(registered);
    EXPECT_NE(registered->villagesDigest, missing->villagesDigest);
    EXPECT_EQ(readTreeStamp(db, f.files, f.registry()), registered); // nothing changed

    // Record 2 is 张三; record 1 is the system record.
    db.go(2);
    ASSERT_TRUE(db.modify({{sub::Address, QStringLiteral("西庄")}}).isOk());
    const std::optional<TreeStamp> modified = readTreeStamp(db, f.files, f.registry());
    ASSERT_TRUE(modified);
    // Changing a record raises the counter and leaves the digest alone, so the two parts tell
    // database changes and registry changes apart.
    EXPECT_GT(modified->changeCounter, registered->changeCounter);
    EXPECT_EQ(modified->villagesDigest, registered->villagesDigest);
}
