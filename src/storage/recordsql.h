#pragma once
// SQLite plumbing shared by the record database's source files: prepared
// statements and the stored form of field values. Used inside storage/, and by
// the benchmark's SQLite baseline so that it stores values the same way.

#include "storage/checkvalue.h"
#include "storage/recorddb.h"

#include <initializer_list>
#include <span>
#include <sqlite3.h>
#include <vector>

namespace vendrel {

// A prepared statement kept for the life of the handle.
struct RecordDb::Statement {
    sqlite3_stmt *stmt = nullptr;
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { sqlite3_finalize(stmt); }

    // Ready to be bound and stepped again.
    sqlite3_stmt *reset()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return stmt;
    }
};

// An item the program makes in a main file beside the records (the journal's
// and the fee tables and their indexes), as the schema keeps it.
struct SideSchemaItem {
    const char *type;
    const char *name;
    const char *table;
    const char *sql;
};
const std::vector<SideSchemaItem> &journalSchema();
// The fee tables: classes, prices by date, households' fees by date.
const std::vector<SideSchemaItem> &feeSchema();
// The payment tables: methods, each entry's method and reference, statement totals.
const std::vector<SideSchemaItem> &payMethodSchema();
// How the journal's selects (over main.journal AS j) join each entry's payment
// source: the join, and its columns method, reference, paid time and proof.
QByteArray paymentSourceJoin();
QByteArray paymentSourceColumns();

// What the side tables' copies share: another main file attached to a pair's
// connection, and side items made in it.
struct SideTables {
    // db's prepared statement for sql with args bound to ?1, ?2 ...; null when it cannot be prepared.
    static sqlite3_stmt *bound(const RecordDb &db, const QByteArray &sql, std::initializer_list<qint64> args);
    // Whether db's main file has the table of that name.
    static bool hasTable(const RecordDb &db, const char *name);
    // Attaches the main file at path to db's connection under schema.
    static bool attach(RecordDb &db, const QString &path, const char *schema);
    // The statements that make items in the attached schema.
    static QByteArray createIn(const std::vector<SideSchemaItem> &items, const char *schema);
    // The statements that make items in the attached schema and fill its tables
    // with main's rows as they are.
    static QByteArray copyIn(const std::vector<SideSchemaItem> &items, const char *schema);
};
// The journal's table in a pair from before check values.
const char *uncheckedJournalTable();

// A new household's id.
qint64 newHouseholdId();

// The file beside a pair's main file that names the pair about to take its place.
QString swapIntentPath(const QString &toMain);
// Whether path is the main or memo file of a pair open in this process.
bool isFileOfOpenPair(const QString &path);

namespace stored {

// Dates are kept as local, zone-free milliseconds from the Julian day origin,
// so a file means the same date wherever it is read.
// An invalid date-time is kept as the empty date.
qint64 encodeDate(const QDateTime &dateTime);
QDateTime decodeDate(qint64 ms);
// The stored form of a field never written: what the empty value sorts as.
qint64 emptyDateKey();

// The bounds of a stored value that is data, not damage: a date from 1900 to 2199
// (or the empty date), an amount a single holds to the fen. A value outside them
// is a read error, and is never written.
bool plausibleDate(qint64 key);
bool plausibleAmount(double value);

// Column of field k (1-based) in the records table.
QByteArray column(int k);

// Stored values are null, qlonglong, double or QByteArray.
void bind(sqlite3_stmt *stmt, int index, const QVariant &value);
QVariant read(sqlite3_stmt *stmt, int col);

// Opens a file as an SQLite database: read-write, never created unless asked,
// with the connection defended (defend()) and given fen_total().
int openFile(const QString &path, bool create, sqlite3 **db);
// The SQL aggregate fen_total(amount): the sum of the stored amounts, each
// rounded to the fen as Money::fromStored rounds it, in whole fen; NULL when a
// value is no amount (not a number, or one plausibleAmount() refuses). Only SQL
// the program runs may call it, never a file's schema.
inline constexpr const char *kFenTotal = "fen_total";
// A file may come from anywhere (a floppy, a backup): SQLite's defensive mode,
// schema items untrusted, and no trigger or view of a file ever run. The program
// makes none; the schema check keeps files holding one out, and this is the
// second wall.
void defend(sqlite3 *db);
// The URI SQLite is given for a file (also for ATTACH).
QByteArray fileUri(const QString &path, bool create);
// The same for reading a file only.
QByteArray readOnlyUri(const QString &path);

// Check values (storage/checkvalue.h) are defined on every connection openFile() makes.

} // namespace stored
} // namespace vendrel
