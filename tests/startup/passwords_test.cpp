/*
 * Checks how passwords are hashed and how typed text is matched against a stored field. A field
 * may hold a salted Argon2id hash, plain GBK bytes or nothing, and passwordMatches() has to handle
 * each of these.
 */
#include "startup/passwords.h"

#include "common/gbk.h"

#include <gtest/gtest.h>

using namespace vendrel;

TEST(Passwords, HashedFormIsArgon2idAndSalted)
{
    const auto first = hashPassword(QStringLiteral("收费123"));
    const auto second = hashPassword(QStringLiteral("收费123"));
    ASSERT_TRUE(first.isOk());
    ASSERT_TRUE(second.isOk());
    EXPECT_TRUE(first->startsWith("$argon2id$"));
    EXPECT_TRUE(isHashedPassword(*first));
    EXPECT_NE(*first, *second);
    // The password's own GBK bytes must not appear anywhere in the stored form.
    EXPECT_FALSE(first->contains(gbk::encodeLossy(QStringLiteral("收费123"))));
}

TEST(Passwords, MatchingTable)
{
    // An empty password that was hashed is not the same as an empty field, though both accept only
    // empty input. The last row stores "?" so that an emoji replaced by a question mark before
    // comparing would wrongly match.
    const QByteArray hashed = *hashPassword(QStringLiteral("收费123"));
    const QByteArray hashedEmpty = *hashPassword(QString());
    struct Case {
        const char *what;
        QByteArray stored;
        QString typed;
        bool matches;
    } cases[] = {
        {"hashed, right", hashed, QStringLiteral("收费123"), true},
        {"hashed, wrong", hashed, QStringLiteral("收费124"), false},
        {"hashed, empty input", hashed, QString(), false},
        {"hashed empty password", hashedEmpty, QString(), true},
        {"hashed empty password, text typed", hashedEmpty, QStringLiteral("a"), false},
        {"empty field, empty input", QByteArray(), QString(), true},
        {"empty field, text typed", QByteArray(), QStringLiteral("a"), false},
        {"plain GBK, right", gbk::encodeLossy(QStringLiteral("老密码")), QStringLiteral("老密码"), true},
        {"plain GBK, longer input", gbk::encodeLossy(QStringLiteral("老密码")), QStringLiteral("老密码1"), false},
        {"plain, case differs", QByteArray("abc"), QStringLiteral("ABC"), false},
        {"input GBK cannot carry", QByteArray("?"), QStringLiteral("😀"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(passwordMatches(c.stored, c.typed), c.matches) << c.what;
}

TEST(Passwords, TextGbkCannotCarryIsRefused)
{
    // One character without a GBK code is enough to refuse the whole password, even next to a
    // valid "a".
    EXPECT_FALSE(hashPassword(QStringLiteral("a😀")).isOk());
}
