#include "storage/checkvalue.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <sodium.h>
#include <sqlite3.h>
#include <thread>
#include <utility>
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
    void column(sqlite3_stmt *row, int col) { encode(*this, sqlite3_column_value(row, col)); }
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

// One batch of a proof: the items' encoded values end to end.
struct CheckProof::Batch {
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
    // The id of the first item that does not match; 0 when every one does.
    qint64 firstMismatch() const
    {
        unsigned char out[kCheckBytes];
        for (const Item &item : items) {
            crypto_generichash(out, kCheckBytes, data.data() + item.begin, item.end - item.begin, nullptr, 0);
            if (!item.hasCheck || std::memcmp(out, item.check.data(), kCheckBytes) != 0)
                return item.id;
        }
        return 0;
    }
};

namespace {

// Items per batch: small enough that the cores share a file's worth evenly,
// large enough that handing one over costs nothing beside hashing it.
constexpr size_t kBatchItems = 2048;

} // namespace

// Threads that hash full batches while the caller reads on. Batches are
// numbered in order; the first mismatch is the one in the lowest-numbered batch.
struct CheckProof::Workers {
    std::mutex mutex;
    std::condition_variable work, room;
    std::deque<std::pair<size_t, std::unique_ptr<Batch>>> queue;
    std::vector<std::thread> threads;
    bool closing = false;
    size_t mismatchBatch = std::numeric_limits<size_t>::max();
    qint64 mismatch = 0;
    size_t busy = 0;

    explicit Workers(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            threads.emplace_back([this] { run(); });
    }
    ~Workers()
    {
        {
            const std::lock_guard lock(mutex);
            closing = true;
        }
        work.notify_all();
        for (std::thread &t : threads)
            t.join();
    }
    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return closing || !queue.empty(); });
            if (queue.empty())
                return;
            auto [number, batch] = std::move(queue.front());
            queue.pop_front();
            ++busy;
            room.notify_one();
            const bool needed = number < mismatchBatch;
            lock.unlock();
            const qint64 id = needed ? batch->firstMismatch() : 0;
            batch.reset();
            lock.lock();
            --busy;
            if (id != 0 && number < mismatchBatch) {
                mismatchBatch = number;
                mismatch = id;
            }
            room.notify_all();
        }
    }
    // Queues a batch; waits while enough are queued to keep every thread busy,
    // so that a large file is never held in memory whole.
    void submit(size_t number, std::unique_ptr<Batch> batch)
    {
        std::unique_lock lock(mutex);
        room.wait(lock, [this] { return queue.size() < 2 * threads.size(); });
        queue.emplace_back(number, std::move(batch));
        work.notify_one();
    }
    // Once every batch queued is hashed: the lowest-numbered one with a
    // mismatch (the largest number when none has) and the item's id.
    std::pair<size_t, qint64> finish()
    {
        std::unique_lock lock(mutex);
        room.wait(lock, [this] { return queue.empty() && busy == 0; });
        return {mismatchBatch, mismatch};
    }
};

CheckProof::CheckProof() : m_batch(std::make_unique<Batch>())
{
    useFastestHash();
}

CheckProof::~CheckProof() = default;

void CheckProof::add(qint64 id, const QVariant &first, sqlite3_stmt *row, int firstCol, int lastCol, int checkCol)
{
    m_batch->items.push_back({id, m_batch->data.size(), 0, {}, false});
    encode(*m_batch, first);
    add(row, firstCol, lastCol, checkCol);
}

void CheckProof::add(qint64 id, sqlite3_stmt *row, int firstCol, int lastCol, int checkCol)
{
    m_batch->items.push_back({id, m_batch->data.size(), 0, {}, false});
    add(row, firstCol, lastCol, checkCol);
}

void CheckProof::add(sqlite3_stmt *row, int firstCol, int lastCol, int checkCol)
{
    for (int col = firstCol; col <= lastCol; ++col)
        encode(*m_batch, sqlite3_column_value(row, col)); // valid until the next step, as a column's bytes are
    auto &item = m_batch->items.back();
    item.end = m_batch->data.size();
    item.hasCheck = sqlite3_column_type(row, checkCol) == SQLITE_BLOB && sqlite3_column_bytes(row, checkCol) == kCheckBytes;
    if (item.hasCheck)
        std::memcpy(item.check.data(), sqlite3_column_blob(row, checkCol), kCheckBytes);
    if (m_batch->items.size() >= kBatchItems)
        handOver();
}

// A full batch goes to the threads, which start with the first one.
void CheckProof::handOver()
{
    if (!m_workers) {
        const size_t idle = std::thread::hardware_concurrency() > 1 ? std::thread::hardware_concurrency() - 1 : 1;
        m_workers = std::make_unique<Workers>(std::min<size_t>(idle, 2)); // several proofs may run side by side
    }
    const size_t capacity = m_batch->data.size();
    m_workers->submit(m_batches++, std::exchange(m_batch, std::make_unique<Batch>()));
    m_batch->data.reserve(capacity);
    m_batch->items.reserve(kBatchItems);
}

qint64 CheckProof::firstMismatch()
{
    // The last, partial batch is hashed here while the threads finish theirs.
    const qint64 last = m_batch->firstMismatch();
    m_batch = std::make_unique<Batch>();
    if (!m_workers)
        return last;
    const auto [batch, id] = m_workers->finish();
    m_workers.reset();
    const size_t batches = std::exchange(m_batches, 0);
    return batch < batches ? id : last;
}

QByteArray checkValue(std::span<const QVariant> values)
{
    return checkValue(int(values.size()), [&](int i) -> const QVariant & { return values[size_t(i)]; });
}

QByteArray checkValue(int count, FunctionRef<const QVariant &(int)> value)
{
    useFastestHash();
    CheckInput in;
    for (int i = 0; i < count; ++i)
        in.value(value(i));
    QByteArray out(kCheckBytes, '\0');
    in.finish(reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

bool rowMatches(sqlite3_stmt *row, int firstCol, int from, int to, int checkCol)
{
    CheckInput in;
    in.column(row, firstCol);
    for (int col = from; col <= to; ++col)
        in.column(row, col);
    unsigned char out[kCheckBytes];
    in.finish(out);
    return sqlite3_column_type(row, checkCol) == SQLITE_BLOB && sqlite3_column_bytes(row, checkCol) == kCheckBytes
           && std::memcmp(sqlite3_column_blob(row, checkCol), out, kCheckBytes) == 0;
}

void defineCheckFunctions(sqlite3 *db)
{
    useFastestHash();
    // Not for the schema of a file: only statements the program writes call them.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    sqlite3_create_function_v2(db, "vendrel_check", -1, flags, nullptr, checkFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vendrel_verified", -1, flags, nullptr, verifiedFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vendrel_rechecked", -1, flags, nullptr, recheckedFunction, nullptr, nullptr, nullptr);
}

} // namespace vendrel::stored
