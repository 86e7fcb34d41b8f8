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
    const QChar highHalf(0xD83D); // the first half of a surrogate pair, without its second
    const QChar lowHalf(0xDE00);
    const QString cases[] = {
        QString::fromUtf8("😀"), QString::fromUtf8("东庄😀"), QString::fromUtf8("한국"), QString::fromUtf8("ก"),
        QStringLiteral("张") + highHalf, QString(highHalf), QStringLiteral("张") + highHalf + QStringLiteral("三"),
        QStringLiteral("张") + lowHalf, QString(lowHalf) + QStringLiteral("三"),
    };
    for (const QString &original : cases) {
        const Result<QByteArray> bytes = gbk::encode(original);
        EXPECT_FALSE(bytes.isOk()) << original.toStdU16String().size();
        EXPECT_EQ(bytes.code(), StatusCode::RefusedInput);
        EXPECT_FALSE(bytes.message().isEmpty());
        EXPECT_FALSE(gbk::canEncode(original));
        // A refusal leaves nothing behind for the next text.
        EXPECT_EQ(gbk::encode(QStringLiteral("东庄"))->toHex(), QByteArray("b6abd7af"));
        EXPECT_EQ(gbk::encodeLossy(QStringLiteral("东庄")).toHex(), QByteArray("b6abd7af"));
    }
    EXPECT_EQ(gbk::encodeLossy(QString::fromUtf8("东😀")), gbk::encode(QStringLiteral("东"))->append('?'));
    // Nothing is dropped without a mark, not even a half pair at the end.
    EXPECT_EQ(gbk::encodeLossy(QStringLiteral("东") + highHalf), gbk::encode(QStringLiteral("东"))->append('?'));
    EXPECT_TRUE(gbk::encode(QStringLiteral("东")).isOk()) << "a lossy text leaves nothing behind either";
}
