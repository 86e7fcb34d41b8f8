#pragma once
// Check values: BLAKE2b (libsodium's crypto_generichash, unkeyed: they find
// damage, not forgery, and a copy must check anywhere) over stored values in a
// form that is the same on every system: per value a tag, then a 64-bit number
// (little-endian; a real as its bits) or a 32-bit length and the bytes.
//
// A record's check value is over its household id and every field's stored value
// (memo references included); a memo text's over its text; a journal entry's over
// its predecessor's check value and its own columns, so the entries form a chain.
//
// Every connection stored::openFile() makes has them as SQL functions, for the
// program's own statements only:
//   vendrel_check(v1, ..., vn)           the check value of the values
//   vendrel_verified(check, v1, ..., vn) check when it is the values' check value;
//                                        otherwise the statement fails as SQLITE_CORRUPT
//   vendrel_rechecked(check, m, k1..km, v0..vn, w1..wm)
//                                        the same proof, then the check value of the
//                                        values with v[k1..km] replaced by w1..wm
//   vendrel_encoded(v1, ..., vn)         the bytes the check value is made over, for a
//                                        CheckProof to hash

#include <QByteArray>
#include <QVariant>
#include <memory>
#include <span>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace vendrel::stored {

constexpr int kCheckBytes = 16;

// The check value of stored values (null, qlonglong, double or QByteArray), as
// vendrel_check gives it.
QByteArray checkValue(std::span<const QVariant> values);

void defineCheckFunctions(sqlite3 *db);

// Proves many stored check values at once, hashing on idle cores: a whole-file
// check hashes every record, memo text and journal entry, which on one core
// would cost more than reading them. Items are given in order; the first that
// does not match is named by its id.
class CheckProof {
public:
    CheckProof();
    ~CheckProof();
    CheckProof(const CheckProof &) = delete;
    CheckProof &operator=(const CheckProof &) = delete;

    // One item: its id, what it is to be proved by (a value encoded first, such
    // as a journal entry's predecessor's check value, then the column with
    // vendrel_encoded's bytes), and the column holding the check value it carries.
    void add(qint64 id, const QVariant &first, sqlite3_stmt *row, int encodedCol, int checkCol);
    void add(qint64 id, sqlite3_stmt *row, int encodedCol, int checkCol);

    // The id of the first item whose check value does not match; 0 when every one does.
    qint64 firstMismatch();

    struct Items; // those not proved yet

private:
    void add(sqlite3_stmt *row, int encodedCol, int checkCol);
    void prove();
    std::unique_ptr<Items> m_items;
    qint64 m_mismatch = 0;
};

} // namespace vendrel::stored
