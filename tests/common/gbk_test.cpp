#include "common/gbk.h"

#include <gtest/gtest.h>

using namespace vendrel;

TEST(Gbk, RoundTripsWhatItCanCarry)
{
    for (const char *text : {"", "ABC abc 123", "东庄三组", "中文abc·ü", "用户名称：李明（报停）"}) {
        const QString original = QString::fromUtf8(text);
        const Result<QByteArray> bytes = gbk::encode(original);
        ASSERT_TRUE(bytes.isOk()) << text;
        EXPECT_TRUE(gbk::canEncode(original)) << text;
        EXPECT_EQ(gbk::decode(*bytes), original) << text;
    }
}

TEST(Gbk, UsesTheGbkByteValues)
{
    EXPECT_EQ(gbk::encode(QStringLiteral("中文A"))->toHex(), QByteArray("d6d0cec441"));
    EXPECT_EQ(gbk::decode(QByteArray::fromHex("b6abd7af")), QStringLiteral("东庄"));
    // Field lengths count these bytes: two per Chinese character.
    EXPECT_EQ(gbk::encode(QStringLiteral("东庄1"))->size(), 5);
}

TEST(Gbk, RefusesCharactersItCannotCarry)
{
    for (const char *text : {"😀", "东庄😀", "한국", "ก"}) {
        const QString original = QString::fromUtf8(text);
        const Result<QByteArray> bytes = gbk::encode(original);
        EXPECT_FALSE(bytes.isOk()) << text;
        EXPECT_FALSE(bytes.message().isEmpty()) << text;
        EXPECT_FALSE(gbk::canEncode(original)) << text;
    }
    EXPECT_EQ(gbk::encodeLossy(QString::fromUtf8("东😀")), gbk::encode(QStringLiteral("东"))->append('?'));
}
