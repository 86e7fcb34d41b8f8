/*
 * Encodes passwords as GBK bytes, hashes new ones with libsodium and checks typed ones against the
 * stored value. The prefix of that value decides between a hash verification and a plain byte
 * comparison.
 */
#include "startup/passwords.h"

#include "common/gbk.h"

#include <sodium.h>

namespace vendrel {

namespace {

bool sodiumReady()
{
    // Initialised once, on first use; sodium_init returns 1 when the library was already set up,
    // hence the test for >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

Result<QByteArray> hashPassword(const QString &password)
{
    const Result<QByteArray> bytes = gbk::encode(password);
    if (!bytes)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("密码中有无法保存的字符"));
    if (!sodiumReady())
        return Status::error(StatusCode::Failed, QStringLiteral("密码加密组件无法初始化"));
    char out[crypto_pwhash_STRBYTES];
    // Each call draws a new salt, so hashing one password twice gives different strings; compare
    // through passwordMatches, never by hashing again.
    if (crypto_pwhash_str(out, bytes->constData(), quint64(bytes->size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return Status::error(StatusCode::Failed, QStringLiteral("密码加密失败(内存不足)"));
    return QByteArray(out);
}

bool isHashedPassword(const QByteArray &stored)
{
    return stored.startsWith("$argon2");
}

bool passwordMatches(const QByteArray &stored, const QString &typed)
{
    const Result<QByteArray> bytes = gbk::encode(typed);
    if (!bytes)
        return false; // nothing stored can hold a character GBK cannot carry
    if (!isHashedPassword(stored))
        return stored == *bytes;
    if (!sodiumReady())
        return false;
    // crypto_pwhash_str_verify wants a zero-terminated string.
    const QByteArray hash = stored + '\0';
    return crypto_pwhash_str_verify(hash.constData(), bytes->constData(), quint64(bytes->size())) == 0;
}

} // namespace vendrel
