#pragma once
// How the three login passwords are kept in the settings record: an Argon2id
// string (salted, slow hash of the password's GBK bytes). Older files may hold a
// password as its plain GBK bytes; such a value still matches, and is replaced by
// the hashed form when the password is next changed.

#include "common/result.h"

#include <QByteArray>
#include <QString>

namespace vendrel {

// The stored form of a new password. An error when the text holds a character GBK
// cannot carry (or hashing itself fails).
Result<QByteArray> hashPassword(const QString &password);

// Whether stored holds the hashed form rather than a plain password.
bool isHashedPassword(const QByteArray &stored);

// Whether typed is the password stored: an empty field matches the empty input,
// a hashed value is verified, any other value is compared byte for byte.
bool passwordMatches(const QByteArray &stored, const QString &typed);

} // namespace vendrel
