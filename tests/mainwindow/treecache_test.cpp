/*
 * Round-trips village trees through their byte form and through a file, and checks that content
 * which is damaged, badly structured or too short yields no tree. Encoding and decoding both
 * return optionals, so a refusal shows as an empty result.
 */
#include "mainwindow/treecache.h"

#include "common/gbk.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

VillageTree sampleTree()
{
    // The last name mixes one-byte and two-byte GBK characters: Ab·王 is four characters but six
    // bytes, so a length counted in characters would break the round trip.
    return VillageTree::build({QStringLiteral("东庄"), QStringLiteral("西庄"), QStringLiteral("空村")},
                              {{2, QStringLiteral("张三"), QStringLiteral("东庄1号")},
                               {3, QStringLiteral("李四"), QStringLiteral("西庄东庄")},
                               {4, QStringLiteral("Ab·王"), QStringLiteral("东庄")}});
}

} // namespace

TEST(TreeCache, RoundTripsEveryItem)
{
    const VillageTree tree = sampleTree();
    const std::optional<QByteArray> bytes = encodeTreeCache(tree.items());
    ASSERT_TRUE(bytes);
    // Texts are stored in GBK.
    EXPECT_TRUE(bytes->contains(*gbk::encode(QStringLiteral("张三"))));
    const auto back = decodeTreeCache(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tree.items());
}

TEST(TreeCache, AnEmptyTreeRoundTrips)
{
    const auto bytes = encodeTreeCache({});
    ASSERT_TRUE(bytes);
    const auto back = decodeTreeCache(*bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->empty());
}

TEST(TreeCache, RefusesTextsGbkCannotCarry)
{
    // The emoji has no GBK code, so the whole encoding is refused instead of storing an altered
    // name.
    EXPECT_FALSE(encodeTreeCache({VillageTree::villageItem(QStringLiteral("村😀"))}));
}

TEST(TreeCache, DamagedContentIsNotATree)
{
    const QByteArray good = *encodeTreeCache(sampleTree().items());
    std::vector<QByteArray> damaged;
    damaged.push_back(QByteArray());
    damaged.push_back(good.left(good.size() - 1));        // truncated
    damaged.push_back(good.left(12));
    damaged.push_back(good + 'x');                         // trailing byte
    for (int at : {0, 5, 7, 12, int(good.size()) / 2, int(good.size()) - 1}) {
        QByteArray flipped = good;
        // XOR with a nonzero mask changes the byte whatever it held, so each copy differs from the
        // good one in exactly one place.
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
    // Encoding succeeds here, since its result is dereferenced; the refusal comes from the
    // decoder's check of item order.
    EXPECT_FALSE(decodeTreeCache(*encodeTreeCache(orphan)));
}

TEST(TreeCache, FilesShorterThanTwoBytesCountAsMissing)
{
    test::TempDir dir;
    LocalFileSystem fs;
    const QString path = dir.file("sxk");
    EXPECT_FALSE(loadTreeCache(fs, path));
    for (const QByteArray &content : {QByteArray(), QByteArray("V")}) {
        ASSERT_TRUE(fs.writeAll(path, content));
        EXPECT_FALSE(loadTreeCache(fs, path));
    }
    // Saving replaces the one-byte file left by the loop, so the same path now loads.
    ASSERT_TRUE(saveTreeCache(fs, path, sampleTree()));
    const auto loaded = loadTreeCache(fs, path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->items(), sampleTree().items());
    // 空村 appears in no subscriber's address, yet it still counts as a village after loading.
    EXPECT_EQ(loaded->villageCount(), 3);
}
