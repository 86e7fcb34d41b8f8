/*
 * Proves stored rows and page integrity on threads that start in the constructors and leave a
 * single bool. Each thread opens its own read-only connection, runs one statement and sets the
 * result before it ends; passed() joins the thread, then reads it. A failed open, prepare or step
 * leaves false, so false alone does not mean damage.
 */
#include "storage/backgroundproof.h"

#include "storage/checkvalue.h"
#include "storage/recordsql.h"

#include <thread>

namespace vendrel::stored {

namespace {

// A read-only connection of the reading thread's own; null when the file does not open.
sqlite3 *openReader(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(readOnlyUri(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it still has to be closed.
        sqlite3_close(db);
        return nullptr;
    }
    defend(db);
    return db;
}

} // namespace

struct BackgroundProof::Reader {
    std::thread thread;
    bool passed = false;

    void run(const QString &path, const QByteArray &sql, int last, Rows rows, std::optional<std::pair<qint64, qint64>> ids)
    {
        sqlite3 *db = openReader(path);
        if (db) {
            sqlite3_stmt *s = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr) == SQLITE_OK) {
                if (ids) {
                    sqlite3_bind_int64(s, 1, ids->first);
                    sqlite3_bind_int64(s, 2, ids->second);
                }
                CheckProof proof;
                QVariant prev; // the predecessor's check value; none for the first
                int rc;
                while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                    if (rows == Rows::Alone) {
                        // With last = 3, columns 1 to 3 are hashed and column 4 holds the check
                        // value.
                        proof.add(sqlite3_column_int64(s, 0), s, 1, last, last + 1);
                        continue;
                    }
                    proof.add(sqlite3_column_int64(s, 0), prev, s, 1, last, last + 1);
                    prev = read(s, last + 1);
                }
                // A busy or read error ends the loop too, so matching rows count only after
                // SQLITE_DONE.
                passed = proof.firstMismatch() == 0 && rc == SQLITE_DONE;
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
    }
};

BackgroundProof::BackgroundProof(const QString &path, const QByteArray &sql, int last, Rows rows,
                                 std::optional<std::pair<qint64, qint64>> ids)
    : m_reader(std::make_unique<Reader>())
{
    // path and sql are copied because the thread can outlive the caller's arguments.
    m_reader->thread =
        std::thread([reader = m_reader.get(), path, sql, last, rows, ids] { reader->run(path, sql, last, rows, ids); });
}

BackgroundProof::~BackgroundProof()
{
    if (m_reader->thread.joinable())
        m_reader->thread.join();
}

bool BackgroundProof::passed()
{
    // Joining makes the thread's write to passed visible here; a second call skips it and returns
    // the same result.
    if (m_reader->thread.joinable())
        m_reader->thread.join();
    return m_reader->passed;
}

BackgroundIntegrityCheck::BackgroundIntegrityCheck(const QString &path)
{
    // Started in the body because m_passed is initialized after m_thread and could otherwise
    // overwrite the result.
    m_thread = std::thread([this, path] {
        sqlite3 *db = openReader(path);
        sqlite3_stmt *s = nullptr;
        if (db && sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            m_passed = read(s, 0).toByteArray() == "ok";
        sqlite3_finalize(s);
        sqlite3_close(db);
    });
}

BackgroundIntegrityCheck::~BackgroundIntegrityCheck()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool BackgroundIntegrityCheck::passed()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_passed;
}

} // namespace vendrel::stored
