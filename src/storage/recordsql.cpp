#include "storage/recordsql.h"

#include "common/textconv.h"

#include <QFileInfo>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <sodium.h>
#include <thread>

namespace vendrel::stored {

namespace {
constexpr qint64 kMsPerDay = 86400000LL;

// The bytes a check value is made over: per value a tag, then a 64-bit number
// (little-endian; a real as its bits) or a 32-bit length and the bytes. Kept in a
// buffer on the stack and hashed in one call; what does not fit goes through
// the hash's own state.
class CheckInput {
public:
    CheckInput() { crypto_generichash_init(&m_state, nullptr, 0, kCheckBytes); }

    void null() { put("n", 1); }
    void number(char tag, quint64 bits)
    {
        char bytes[9];
        bytes[0] = tag;
        const quint64 le = qToLittleEndian(bits);
        std::memcpy(bytes + 1, &le, 8);
        put(bytes, 9);
    }
    void real(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        number('r', bits);
    }
    void bytes(const void *data, int size)
    {
        char head[5];
        head[0] = 'b';
        const quint32 le = qToLittleEndian(quint32(size));
        std::memcpy(head + 1, &le, 4);
        put(head, 5);
        if (size > 0)
            put(data, size_t(size));
    }
    void value(sqlite3_value *v)
    {
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return null();
        case SQLITE_INTEGER:
            return number('i', quint64(sqlite3_value_int64(v)));
        case SQLITE_FLOAT:
            return real(sqlite3_value_double(v));
        default: { // texts and byte strings alike: the program stores both as bytes
            const void *data = sqlite3_value_blob(v);
            return bytes(data, sqlite3_value_bytes(v));
        }
        }
    }
    void value(const QVariant &v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            return null();
        case QMetaType::LongLong:
        case QMetaType::Int:
            return number('i', quint64(v.toLongLong()));
        case QMetaType::Double:
            return real(v.toDouble());
        default: {
            const QByteArray b = v.toByteArray();
            return bytes(b.constData(), int(b.size()));
        }
        }
    }
    void finish(unsigned char *out)
    {
        flush();
        crypto_generichash_final(&m_state, out, kCheckBytes);
    }

private:
    void put(const void *data, size_t size)
    {
        if (m_used + size > sizeof m_buffer)
            flush();
        if (size > sizeof m_buffer) {
            crypto_generichash_update(&m_state, static_cast<const unsigned char *>(data), size);
            return;
        }
        std::memcpy(m_buffer + m_used, data, size);
        m_used += size;
    }
    void flush()
    {
        if (m_used > 0)
            crypto_generichash_update(&m_state, m_buffer, m_used);
        m_used = 0;
    }

    crypto_generichash_state m_state;
    unsigned char m_buffer[1024];
    size_t m_used = 0;
};

void checkFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    CheckInput in;
    for (int i = 0; i < argc; ++i)
        in.value(argv[i]);
    unsigned char out[kCheckBytes];
    in.finish(out);
    sqlite3_result_blob(context, out, kCheckBytes, SQLITE_TRANSIENT);
}

void verifiedFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc < 1)
        return sqlite3_result_null(context);
    CheckInput in;
    for (int i = 1; i < argc; ++i)
        in.value(argv[i]);
    unsigned char out[kCheckBytes];
    in.finish(out);
    if (sqlite3_value_type(argv[0]) != SQLITE_BLOB || sqlite3_value_bytes(argv[0]) != kCheckBytes
        || std::memcmp(sqlite3_value_blob(argv[0]), out, kCheckBytes) != 0) {
        sqlite3_result_error(context, "check value mismatch", -1);
        sqlite3_result_error_code(context, SQLITE_CORRUPT);
        return;
    }
    sqlite3_result_value(context, argv[0]);
}

// vendrel_rechecked(check, m, k1..km, v0..vn, w1..wm): proves check against the
// values v0..vn (as vendrel_verified does) and gives the check value of the same
// values with v[k1..km] replaced by w1..wm: a change of some fields of a record
// in one statement, without reading the record out.
void recheckedFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    const int m = argc >= 2 ? sqlite3_value_int(argv[1]) : -1;
    const int n = argc - 2 - 2 * m; // values v0..v(n-1)
    if (m < 0 || n < 1)
        return sqlite3_result_error(context, "vendrel_rechecked: wrong arguments", -1);
    sqlite3_value **keys = argv + 2;
    sqlite3_value **values = argv + 2 + m;
    sqlite3_value **replacements = argv + 2 + m + n;
    CheckInput before, after;
    int next = 0; // keys ascend
    for (int i = 0; i < n; ++i) {
        before.value(values[i]);
        if (next < m && sqlite3_value_int(keys[next]) == i)
            after.value(replacements[next++]);
        else
            after.value(values[i]);
    }
    unsigned char was[kCheckBytes], now[kCheckBytes];
    before.finish(was);
    after.finish(now);
    if (sqlite3_value_type(argv[0]) != SQLITE_BLOB || sqlite3_value_bytes(argv[0]) != kCheckBytes
        || std::memcmp(sqlite3_value_blob(argv[0]), was, kCheckBytes) != 0) {
        sqlite3_result_error(context, "check value mismatch", -1);
        sqlite3_result_error_code(context, SQLITE_CORRUPT);
        return;
    }
    sqlite3_result_blob(context, now, kCheckBytes, SQLITE_TRANSIENT);
}

void defineCheckFunctions(sqlite3 *db)
{
    static const bool ready = sodium_init() >= 0; // picks the fastest BLAKE2b; thread-safe
    (void)ready;
    // Not for the schema of a file: only statements the program writes call them.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    sqlite3_create_function_v2(db, "vendrel_check", -1, flags, nullptr, checkFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vendrel_verified", -1, flags, nullptr, verifiedFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vendrel_rechecked", -1, flags, nullptr, recheckedFunction, nullptr, nullptr, nullptr);
}

} // namespace

QByteArray checkValue(std::span<const QVariant> values)
{
    CheckInput in;
    for (const QVariant &v : values)
        in.value(v);
    QByteArray out(kCheckBytes, '\0');
    in.finish(reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

qint64 encodeDate(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.timeSpec() == Qt::LocalTime ? dateTime : dateTime.toLocalTime();
    return local.date().toJulianDay() * kMsPerDay + local.time().msecsSinceStartOfDay();
}

QDateTime decodeDate(qint64 ms)
{
    const qint64 day = ms / kMsPerDay;
    const int msec = int(ms % kMsPerDay);
    if (msec < 0)
        return {};
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msec));
}

qint64 emptyDateKey()
{
    static const qint64 key = encodeDate(emptyDate());
    return key;
}

QByteArray column(int k)
{
    return "c" + QByteArray::number(k);
}

void bind(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_bind_null(stmt, index);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    default: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

QVariant read(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_NULL:
        return QVariant();
    default: {
        const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, col));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, col)));
    }
    }
}

QByteArray fileUri(const QString &path, bool create)
{
    // A URI keeps file names with '?', '#' or non-ASCII characters intact on every system.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()
           + (create ? "?mode=rwc" : "?mode=rw");
}

int openFile(const QString &path, bool create, sqlite3 **db)
{
    // One thread per handle: SQLite's own mutexes would only cost time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(fileUri(path, create).constData(), db, flags, nullptr);
    if (rc == SQLITE_OK) {
        defend(*db);
        defineCheckFunctions(*db);
        // A sort (ORDER BY, an index made) may hand runs to idle cores, each a
        // few MB; the statement itself still runs on the handle's one thread.
        const int idle = int(std::thread::hardware_concurrency()) - 1;
        sqlite3_limit(*db, SQLITE_LIMIT_WORKER_THREADS, std::clamp(idle, 0, 4));
    }
    return rc;
}

void defend(sqlite3 *db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

} // namespace vendrel::stored
