/*
 * Sits between field values and SQLite: it turns dates, amounts and variants into their stored
 * form and back, opens handles, and builds the SQL that makes side tables in an attached file.
 * openFile() sets up a connection before its first statement, so the limits of defend() and the
 * functions the program's SQL calls are in place by then. The side table helpers run on a
 * RecordDb's own prepared statements. attach() has to succeed before a script from createIn() or
 * copyIn() is run, since those scripts name the attached schema.
 */
#include "storage/recordsql.h"

#include "common/money.h"
#include "common/textconv.h"

#include "storage/checkvalue.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <thread>

namespace vendrel::stored {

namespace {

constexpr qint64 kMsPerDay = 86400000LL;

// fen_total(): one pass of C per record, with the test of every value, costs
// less than SQLite's own sum of rounded products.
struct FenTotal {
    qint64 fen;
    // Stays set once a value is refused, so a single bad amount turns the whole total into NULL.
    bool misfit;
};

// Rounds each amount before adding, so binary fractions never pile up: 0.1 and 0.2 add 10 and 20
// and give exactly 30 fen. A null counts as zero, not as a misfit.
void fenTotalStep(sqlite3_context *context, int, sqlite3_value **args)
{
    auto *total = static_cast<FenTotal *>(sqlite3_aggregate_context(context, sizeof(FenTotal))); // zeroed at first
    if (!total) {
        sqlite3_result_error_nomem(context);
        return;
    }
    switch (sqlite3_value_type(args[0])) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        if (const double value = sqlite3_value_double(args[0]); plausibleAmount(value)) {
            total->fen += qint64(std::round(value * 100));
            return;
        }
        break;
    default:
        break;
    }
    total->misfit = true;
}

void fenTotalFinal(sqlite3_context *context)
{
    // Asking for 0 bytes allocates nothing, so a total over no rows gets a null pointer here and
    // gives 0, not NULL.
    const auto *total = static_cast<FenTotal *>(sqlite3_aggregate_context(context, 0)); // none: no record
    if (total && total->misfit)
        sqlite3_result_null(context);
    else
        sqlite3_result_int64(context, total ? total->fen : 0);
}

} // namespace

// 2000-01-01 01:00 local is Julian day 2451545, so the key is 2451545 * 86400000 + 3600000 =
// 211813491600000. Keys sort in time order.
qint64 encodeDate(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return emptyDateKey(); // no date: the date never set
    const QDateTime local = dateTime.timeSpec() == Qt::LocalTime ? dateTime : dateTime.toLocalTime();
    return local.date().toJulianDay() * kMsPerDay + local.time().msecsSinceStartOfDay();
}

QDateTime decodeDate(qint64 ms)
{
    const qint64 day = ms / kMsPerDay;
    const int msec = int(ms % kMsPerDay);
    // Division truncates toward zero, so a key of -1 gives day 0 and -1 ms, which is no time of
    // day.
    if (msec < 0)
        return {};
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msec));
}

qint64 emptyDateKey()
{
    // emptyDate() must be a valid date-time: for an invalid one encodeDate() would call back here
    // while the static is still being set.
    static const qint64 key = encodeDate(emptyDate());
    return key;
}

bool plausibleDate(qint64 key)
{
    static const qint64 first = QDate(1900, 1, 1).toJulianDay() * kMsPerDay;
    static const qint64 end = QDate(2200, 1, 1).toJulianDay() * kMsPerDay;
    // The end is exclusive, so the last millisecond of 2199 still passes; the empty date passes
    // wherever it lies.
    return (key >= first && key < end) || key == emptyDateKey();
}

bool plausibleAmount(double value)
{
    // As Money::fromStored rounds it: up to the storable fen, not a number never.
    return std::abs(value) * 100 < double(Money::kMaxStorableFen) + 0.5;
}

// Field 12 gives "c12". The number is not checked here; scan() tests it with inRange() first.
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
        // Copied by SQLite, because bytes is gone before the statement is stepped.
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
    // Copied too, as SQLite's pointer lasts only until the next step or reset. An empty blob comes
    // back as an empty QByteArray, which its type tells apart from the invalid QVariant of a NULL.
    default: {
        const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, col));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, col)));
    }
    }
}

namespace {

QByteArray uri(const QString &path, const char *mode)
{
    // A URI keeps file names with '?', '#' or non-ASCII characters intact on every system.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?mode=" + mode;
}

} // namespace

QByteArray fileUri(const QString &path, bool create)
{
    // With "rw" a missing file is an error, where "rwc" would make an empty database.
    return uri(path, create ? "rwc" : "rw");
}

QByteArray readOnlyUri(const QString &path)
{
    return uri(path, "ro");
}

// Returns SQLite's result code. After a failure *db may still hold a handle, which the caller has
// to close.
int openFile(const QString &path, bool create, sqlite3 **db)
{
    // SQLite counts every allocation under one global mutex unless told not to
    // before its first use; the program never asks for the counts.
    static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)uncounted;
    // One thread per handle: SQLite's own mutexes would only cost time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(fileUri(path, create).constData(), db, flags, nullptr);
    if (rc == SQLITE_OK) {
        defend(*db);
        defineCheckFunctions(*db);
        // A sort (ORDER BY, an index made) may hand runs to idle cores, each a
        // few MB; the statement itself still runs on the handle's one thread.
        const int idle = int(std::thread::hardware_concurrency()) - 1;
        // An unknown core count is reported as 0 and gives -1, clamped to no helpers; 16 cores
        // give 4.
        sqlite3_limit(*db, SQLITE_LIMIT_WORKER_THREADS, std::clamp(idle, 0, 4));
        sqlite3_create_function_v2(*db, kFenTotal, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                   nullptr, fenTotalStep, fenTotalFinal, nullptr);
    }
    return rc;
}

// These settings belong to the connection, not the file, so each new handle needs them again.
void defend(sqlite3 *db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

} // namespace vendrel::stored

namespace vendrel {

// The arguments {7, 9} become ?1 = 7 and ?2 = 9. The statement comes back unstepped and stays
// db's, so the caller must not finalize it.
sqlite3_stmt *SideTables::bound(const RecordDb &db, const QByteArray &sql, std::initializer_list<qint64> args)
{
    RecordDb::Statement *st = db.statement(sql);
    if (!st)
        return nullptr;
    sqlite3_stmt *s = st->reset();
    int i = 0;
    for (const qint64 arg : args)
        sqlite3_bind_int64(s, ++i, arg);
    return s;
}

bool SideTables::hasTable(const RecordDb &db, const char *name)
{
    RecordDb::Statement *st = db.statement("SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?");
    if (!st)
        return false;
    sqlite3_stmt *s = st->reset();
    sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    // Ends the read at once; a statement left on its row would keep the file's read lock.
    sqlite3_reset(s);
    return found;
}

// The path is bound, but schema is pasted into the SQL and must be a plain identifier. SQLite
// reads the URI as one only on a connection opened with SQLITE_OPEN_URI, as openFile() does.
bool SideTables::attach(RecordDb &db, const QString &path, const char *schema)
{
    RecordDb::Statement *st = db.statement(QByteArray("ATTACH DATABASE ? AS ") + schema);
    if (!st)
        return false;
    const QByteArray uri = stored::fileUri(path, false);
    sqlite3_stmt *s = st->reset();
    sqlite3_bind_text(s, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}

// All items are made before any row is copied. SELECT * matches columns by position, so main's
// tables must have the same columns in the same order as the items' SQL.
QByteArray SideTables::copyIn(const std::vector<SideSchemaItem> &items, const char *schema)
{
    QByteArray script = createIn(items, schema);
    for (const SideSchemaItem &item : items)
        if (item.type == QByteArray("table"))
            script += QByteArray("INSERT INTO ") + schema + "." + item.name + " SELECT * FROM main." + item.name + ";";
    return script;
}

QByteArray SideTables::createIn(const std::vector<SideSchemaItem> &items, const char *schema)
{
    QByteArray script;
    for (const SideSchemaItem &item : items) {
        // "CREATE TABLE name", "CREATE INDEX name" or "CREATE UNIQUE INDEX name".
        const QByteArray sql(item.sql);
        // For schema s, "CREATE INDEX a_b ON a(b)" is cut after the space at 12 and becomes
        // "CREATE INDEX s.a_b ON a(b);". An item's SQL must have "(" directly after a table's
        // name, or " ON" after an index's, for the place to be found.
        const qsizetype at = sql.indexOf(QByteArray(" ") + item.name + (item.type == QByteArray("table") ? "(" : " ON"));
        script += sql.left(at + 1) + schema + "." + sql.mid(at + 1) + ";";
    }
    return script;
}

} // namespace vendrel
