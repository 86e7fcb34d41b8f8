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

#include "common/functionref.h"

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
// The same for count values given one by one, value(0) first: a changed record's
// new check value from its row and its changes, copying neither.
QByteArray checkValue(int count, FunctionRef<const QVariant &(int)> value);

// Whether the row just stepped to carries in column checkCol the check value of
// its columns firstCol, then from..to (vendrel_check(firstCol, from..to)): a
// read proves what it fetched without SQLite calling back for every row.
bool rowMatches(sqlite3_stmt *row, int firstCol, int from, int to, int checkCol);

void defineCheckFunctions(sqlite3 *db);

// Proves many stored check values at once, hashing on idle cores while the
// caller reads on: a whole-file check hashes every record, memo text and
// journal entry, which on one core would cost more than reading them. Items are
// given in order; the first that does not match is named by its id.
class CheckProof {
public:
    CheckProof();
    ~CheckProof();
    CheckProof(const CheckProof &) = delete;
    CheckProof &operator=(const CheckProof &) = delete;

    // One item of the row just stepped to: its id, what it is to be proved by
    // (a value encoded first, such as a journal entry's predecessor's check
    // value, then the columns firstCol..lastCol, as vendrel_check takes them),
    // and the column holding the check value it carries.
    void add(qint64 id, const QVariant &first, sqlite3_stmt *row, int firstCol, int lastCol, int checkCol);
    void add(qint64 id, sqlite3_stmt *row, int firstCol, int lastCol, int checkCol);

    // The id of the first item whose check value does not match; 0 when every one does.
    qint64 firstMismatch();

    struct Batch;
    struct Workers;

private:
    void add(sqlite3_stmt *row, int firstCol, int lastCol, int checkCol);
    void handOver();
    std::unique_ptr<Batch> m_batch; // being filled
    std::unique_ptr<Workers> m_workers; // hashing the full ones; none until one is full
    size_t m_batches = 0; // handed over
};

} // namespace vendrel::stored
