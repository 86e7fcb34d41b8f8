#include "storage/recordsql.h"

#include "common/textconv.h"

#include <QFileInfo>
#include <QUrl>
#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <sodium.h>
#include <thread>

namespace vendrel::stored {

namespace {
constexpr qint64 kMsPerDay = 86400000LL;

// The bytes a check value is made over: per value a tag, then a 64-bit number
// (little-endian; a real as its bits) or a 32-bit length and the bytes.
using CheckInput = QVarLengthArray<char, 512>;

void addNumber(CheckInput &in, char tag, quint64 bits)
{
    in.append(tag);
    const quint64 le = qToLittleEndian(bits);
    in.append(reinterpret_cast<const char *>(&le), 8);
}

void addBytes(CheckInput &in, const char *data, int size)
{
    in.append('b');
    const quint32 le = qToLittleEndian(quint32(size));
    in.append(reinterpret_cast<const char *>(&le), 4);
    if (size > 0)
        in.append(data, size);
}

void addValue(CheckInput &in, sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        in.append('n');
        break;
    case SQLITE_INTEGER:
        addNumber(in, 'i', quint64(sqlite3_value_int64(v)));
        break;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        addNumber(in, 'r', bits);
        break;
    }
    default: // texts and byte strings alike: the program stores both as bytes
        addBytes(in, static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        break;
    }
}

void addValue(CheckInput &in, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        in.append('n');
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
        addNumber(in, 'i', quint64(v.toLongLong()));
        break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        addNumber(in, 'r', bits);
        break;
    }
    default: {
        const QByteArray bytes = v.toByteArray();
        addBytes(in, bytes.constData(), int(bytes.size()));
        break;
    }
    }
}

void hash(const CheckInput &in, unsigned char *out)
{
    crypto_generichash(out, kCheckBytes, reinterpret_cast<const unsigned char *>(in.constData()),
                       quint64(in.size()), nullptr, 0);
}

void checkFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    CheckInput in;
    for (int i = 0; i < argc; ++i)
        addValue(in, argv[i]);
    unsigned char out[kCheckBytes];
    hash(in, out);
    sqlite3_result_blob(context, out, kCheckBytes, SQLITE_TRANSIENT);
}

void verifiedFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc < 1)
        return sqlite3_result_null(context);
    CheckInput in;
    for (int i = 1; i < argc; ++i)
        addValue(in, argv[i]);
    unsigned char out[kCheckBytes];
    hash(in, out);
    if (sqlite3_value_type(argv[0]) != SQLITE_BLOB || sqlite3_value_bytes(argv[0]) != kCheckBytes
        || std::memcmp(sqlite3_value_blob(argv[0]), out, kCheckBytes) != 0) {
        sqlite3_result_error(context, "check value mismatch", -1);
        sqlite3_result_error_code(context, SQLITE_CORRUPT);
        return;
    }
    sqlite3_result_value(context, argv[0]);
}

void defineCheckFunctions(sqlite3 *db)
{
    static const bool ready = sodium_init() >= 0; // picks the fastest BLAKE2b; thread-safe
    (void)ready;
    // Not for the schema of a file: only statements the program writes call them.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    sqlite3_create_function_v2(db, "vendrel_check", -1, flags, nullptr, checkFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vendrel_verified", -1, flags, nullptr, verifiedFunction, nullptr, nullptr, nullptr);
}

} // namespace

QByteArray checkValue(std::initializer_list<const QVariant *> values)
{
    CheckInput in;
    for (const QVariant *v : values)
        addValue(in, *v);
    QByteArray out(kCheckBytes, '\0');
    hash(in, reinterpret_cast<unsigned char *>(out.data()));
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
