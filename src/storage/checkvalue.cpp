#include "storage/checkvalue.h"

#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <sodium.h>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace vendrel::stored {

namespace {

// Picks libsodium's fastest BLAKE2b, once; thread-safe.
void useFastestHash()
{
    static const bool ready = sodium_init() >= 0;
    (void)ready;
}

// The encoding of one stored value into sink (anything with put(data, size)).
template <typename Sink>
void encodeNumber(Sink &sink, char tag, quint64 bits)
{
    char bytes[9];
    bytes[0] = tag;
    const quint64 le = qToLittleEndian(bits);
    std::memcpy(bytes + 1, &le, 8);
    sink.put(bytes, 9);
}

template <typename Sink>
void encodeBytes(Sink &sink, const void *data, int size)
{
    char head[5];
    head[0] = 'b';
    const quint32 le = qToLittleEndian(quint32(size));
    std::memcpy(head + 1, &le, 4);
    sink.put(head, 5);
    if (size > 0)
        sink.put(data, size_t(size));
}

template <typename Sink>
void encodeReal(Sink &sink, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    encodeNumber(sink, 'r', bits);
}

template <typename Sink>
void encode(Sink &sink, sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return sink.put("n", 1);
    case SQLITE_INTEGER:
        return encodeNumber(sink, 'i', quint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return encodeReal(sink, sqlite3_value_double(v));
    default: { // texts and byte strings alike: the program stores both as bytes
        const void *data = sqlite3_value_blob(v);
        return encodeBytes(sink, data, sqlite3_value_bytes(v));
    }
    }
}

template <typename Sink>
void encode(Sink &sink, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return sink.put("n", 1);
    case QMetaType::LongLong:
    case QMetaType::Int:
        return encodeNumber(sink, 'i', quint64(v.toLongLong()));
    case QMetaType::Double:
        return encodeReal(sink, v.toDouble());
    default: {
        const QByteArray b = v.toByteArray();
        return encodeBytes(sink, b.constData(), int(b.size()));
    }
    }
}

// Values hashed as they come: kept in a buffer on the stack and hashed in one
// call; what does not fit goes through the hash's own state.
class CheckInput {
public:
    CheckInput() { crypto_generichash_init(&m_state, nullptr, 0, kCheckBytes); }

    void value(sqlite3_value *v) { encode(*this, v); }
    void value(const QVariant &v) { encode(*this, v); }
    void finish(unsigned char *out)
    {
        flush();
        crypto_generichash_final(&m_state, out, kCheckBytes);
    }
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

private:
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

} // namespace

// The items of a proof not hashed yet: their encoded values end to end.
struct CheckProof::Items {
    struct Item {
        qint64 id;
        size_t begin, end;
        std::array<unsigned char, kCheckBytes> check;
        bool hasCheck;
    };
    std::vector<unsigned char> data;
    std::vector<Item> items;
    void put(const void *bytes, size_t size)
    {
        const auto *b = static_cast<const unsigned char *>(bytes);
        data.insert(data.end(), b, b + size);
    }
};

namespace {

// Items proved together: enough that handing them to other cores pays for the threads.
constexpr size_t kProofBatch = 65536;

// The index of the first item of [from, to) that does not match, or to.
size_t firstFailing(const CheckProof::Items &all, size_t from, size_t to)
{
    unsigned char out[kCheckBytes];
    for (size_t i = from; i < to; ++i) {
        const auto &item = all.items[i];
        crypto_generichash(out, kCheckBytes, all.data.data() + item.begin, item.end - item.begin, nullptr, 0);
        if (!item.hasCheck || std::memcmp(out, item.check.data(), kCheckBytes) != 0)
            return i;
    }
    return to;
}

} // namespace

CheckProof::CheckProof() : m_items(std::make_unique<Items>())
{
    useFastestHash();
}

CheckProof::~CheckProof() = default;

void CheckProof::add(qint64 id, const QVariant &first, sqlite3_stmt *row, int encodedCol, int checkCol)
{
    m_items->items.push_back({id, m_items->data.size(), 0, {}, false});
    encode(*m_items, first);
    add(row, encodedCol, checkCol);
}

void CheckProof::add(qint64 id, sqlite3_stmt *row, int encodedCol, int checkCol)
{
    m_items->items.push_back({id, m_items->data.size(), 0, {}, false});
    add(row, encodedCol, checkCol);
}

void CheckProof::add(sqlite3_stmt *row, int encodedCol, int checkCol)
{
    m_items->put(sqlite3_column_blob(row, encodedCol), size_t(sqlite3_column_bytes(row, encodedCol)));
    auto &item = m_items->items.back();
    item.end = m_items->data.size();
    item.hasCheck = sqlite3_column_type(row, checkCol) == SQLITE_BLOB && sqlite3_column_bytes(row, checkCol) == kCheckBytes;
    if (item.hasCheck)
        std::memcpy(item.check.data(), sqlite3_column_blob(row, checkCol), kCheckBytes);
    if (m_items->items.size() >= kProofBatch)
        prove();
}

// Hashes the items kept, split over the cores, and notes the first mismatch.
void CheckProof::prove()
{
    const size_t count = m_items->items.size();
    if (m_mismatch == 0 && count > 0) {
        const size_t cores = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
        const size_t parts = count < 1024 ? 1 : cores;
        std::vector<size_t> failing(parts, count);
        std::vector<std::thread> workers;
        const size_t step = (count + parts - 1) / parts;
        for (size_t p = 1; p < parts; ++p)
            workers.emplace_back([&, p] {
                failing[p] = firstFailing(*m_items, std::min(count, p * step), std::min(count, (p + 1) * step));
            });
        failing[0] = firstFailing(*m_items, 0, std::min(count, step));
        for (std::thread &w : workers)
            w.join();
        for (size_t p = 0; p < parts; ++p) {
            const size_t end = std::min(count, (p + 1) * step);
            if (failing[p] < end) {
                m_mismatch = m_items->items[failing[p]].id;
                break;
            }
        }
    }
    m_items->items.clear();
    m_items->data.clear();
}

qint64 CheckProof::firstMismatch()
{
    prove();
    return m_mismatch;
}

QByteArray checkValue(std::span<const QVariant> values)
{
    useFastestHash();
    CheckInput in;
    for (const QVariant &v : values)
        in.value(v);
    QByteArray out(kCheckBytes, '\0');
    in.finish(reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

namespace {

// A growing blob for vendrel_encoded.
struct EncodedRow {
    QVarLengthArray<char, 512> bytes;
    void put(const void *data, size_t size) { bytes.append(static_cast<const char *>(data), qsizetype(size)); }
};

void encodedFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    EncodedRow row;
    for (int i = 0; i < argc; ++i)
        encode(row, argv[i]);
    sqlite3_result_blob(context, row.bytes.constData(), int(row.bytes.size()), SQLITE_TRANSIENT);
}

} // namespace

void defineCheckFunctions(sqlite3 *db)
{
    useFastestHash();
    // Not for the schema of a file: only statements the program writes call them.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    sqlite3_create_function_v2(db, "vendrel_check", -1, flags, nullptr, checkFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vendrel_verified", -1, flags, nullptr, verifiedFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vendrel_rechecked", -1, flags, nullptr, recheckedFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vendrel_encoded", -1, flags, nullptr, encodedFunction, nullptr, nullptr, nullptr);
}

} // namespace vendrel::stored
