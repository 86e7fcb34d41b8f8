/*
 * Does the record database's storage work with plain sqlite3 calls, so that the two can be timed
 * on equal data. create() fills a main file and its memo file through a connection of its own and
 * closes it; open() then opens the pair into m_db and collects the record ids in m_ids. The other
 * operations need open() first: the updates walk m_ids, while the scan, copy and sort read through
 * m_db. The copy and the sort also build a second pair of files. Statements are prepared once per
 * run, reset between rows and finalised before the method ends.
 */
#include "sqlitebaseline.h"
#include "measurement.h"

#include "common/gbk.h"
#include "common/money.h"
#include "common/textconv.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/recordsql.h"

#include <QDir>
#include <QFile>

namespace vendrel::bench {

namespace {

// SQLITE_DONE and SQLITE_ROW count as success too, so one check serves exec, prepare and step. The
// message is read from the connection, so db must be the one that the failed call used.
void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(QStringLiteral("sqlite %1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

void exec(sqlite3 *db, const QByteArray &sql)
{
    check(db, sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), sql.constData());
}

// Finalised by the caller.
sqlite3_stmt *prepare(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr), sql.constData());
    return stmt;
}

// Builds the names of fields 1 to n: n = 3 gives "c1, c2, c3". The UPDATE statements below spell
// out such names themselves, so they depend on the same numbering.
QByteArray columnList(int n)
{
    QByteArray list;
    for (int k = 1; k <= n; ++k)
        list += (k > 1 ? ", " : "") + stored::column(k);
    return list;
}

// The same tables the record database keeps, in the main file and in the memo file.
void createTables(sqlite3 *db, const QByteArray &mainSchema, const QByteArray &memoSchema, int fieldCount)
{
    exec(db, "CREATE TABLE " + mainSchema + ".meta(key TEXT PRIMARY KEY, value)");
    exec(db, "CREATE TABLE " + mainSchema
                 + ".fields(no INTEGER PRIMARY KEY, name BLOB NOT NULL, type INTEGER NOT NULL, maxlen INTEGER NOT NULL)");
    exec(db, "CREATE TABLE " + mainSchema + ".records(id INTEGER PRIMARY KEY, " + columnList(fieldCount) + ")");
    exec(db, "CREATE TABLE " + memoSchema + ".meta(key TEXT PRIMARY KEY, value)");
    exec(db, "CREATE TABLE " + memoSchema + ".memo(id INTEGER PRIMARY KEY, text BLOB NOT NULL)");
    exec(db, "INSERT INTO " + mainSchema + ".meta VALUES('format', 'raw'), ('pair', 'raw'), ('created', 0)");
    exec(db, "INSERT INTO " + memoSchema + ".meta VALUES('format', 'raw'), ('pair', 'raw')");
}

// Fields are numbered from 1 in the table but from 0 in the list, hence k - 1. SQLITE_TRANSIENT
// makes sqlite copy the name, since the statement keeps its binding after the loop turn has
// destroyed the bytes.
void insertFields(sqlite3 *db, const QByteArray &schema, const FieldList &fields)
{
    sqlite3_stmt *st = prepare(db, "INSERT INTO " + schema + ".fields VALUES(?, ?, ?, ?)");
    for (int k = 1; k <= fields.size(); ++k) {
        const QByteArray name = gbk::encodeLossy(fields[k - 1].name);
        sqlite3_bind_int(st, 1, k);
        sqlite3_bind_blob(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, int(fields[k - 1].type));
        sqlite3_bind_int(st, 4, fields[k - 1].maxLength);
        check(db, sqlite3_step(st), "insert field");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Attaches one more file to db under the name schema. With create, an old file is removed first;
// otherwise its tables would still be there and CREATE TABLE would fail.
void attach(sqlite3 *db, const QString &path, bool create, const QByteArray &schema)
{
    if (create)
        QFile::remove(path);
    sqlite3_stmt *st = prepare(db, "ATTACH DATABASE ? AS " + schema);
    const QByteArray uri = stored::fileUri(path, create);
    sqlite3_bind_text(st, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
    check(db, sqlite3_step(st), "attach");
    sqlite3_finalize(st);
}

// Opens the main file and attaches its memo file as "memo"; the caller closes the connection.
sqlite3 *openPair(const QString &mainPath, bool create)
{
    if (create)
        QFile::remove(mainPath);
    sqlite3 *db = nullptr;
    check(db, stored::openFile(mainPath, create, &db), "open");
    // Without a schema name this mode also applies to databases attached later, so it covers the
    // memo file and the sort's target. The locks are then kept between transactions, and another
    // connection can't use the files until this one closes.
    exec(db, "PRAGMA locking_mode=EXCLUSIVE");
    attach(db, RecordDb::memoPathFor(mainPath), create, "memo");
    // Journal mode and synchronous are set for each file separately. With FULL a commit waits
    // until the data has reached the disk, so that wait is part of every timed transaction.
    for (const char *sql : {"PRAGMA main.journal_mode=DELETE", "PRAGMA memo.journal_mode=DELETE",
                            "PRAGMA main.synchronous=FULL", "PRAGMA memo.synchronous=FULL"})
        exec(db, sql);
    return db;
}

void bindBlob(sqlite3_stmt *st, int index, const QByteArray &bytes)
{
    sqlite3_bind_blob(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

} // namespace

// Only the folder is made here; m_db stays null until open().
SqliteBaseline::SqliteBaseline(const OfficeGenerator &office, const QString &dir) : m_office(office), m_dir(dir)
{
    QDir().mkpath(dir);
}

SqliteBaseline::~SqliteBaseline()
{
    // Closing a null handle does nothing, so a baseline that was never opened can be destroyed.
    // sqlite3_close() refuses while statements are unfinalised, which is why each method finalises
    // its own.
    sqlite3_close(m_db);
}

QString SqliteBaseline::file(const QString &name) const
{
    return QDir(m_dir).filePath(name);
}

// Writes all records in one transaction on a local connection, not m_db. It must be closed at the
// end, because its exclusive locks would keep open() out.
void SqliteBaseline::create()
{
    const FieldList &fields = subscriberFields();
    sqlite3 *db = openPair(file(files::kSubscribers), true);
    exec(db, "BEGIN");
    createTables(db, "main", "memo", int(fields.size()));
    insertFields(db, "main", fields);
    // One placeholder for the id and one per field, sub::Count + 1 in all: the first, sub::Count -
    // 1 repeated, and the last.
    sqlite3_stmt *insert = prepare(db, "INSERT INTO main.records VALUES(?, " + QByteArray("?, ").repeated(sub::Count - 1) + "?)");
    sqlite3_stmt *memo = prepare(db, "INSERT INTO memo.memo(text) VALUES(?)");
    // Turn -1 writes the system record with id 1; subscriber 0 gets id 2, subscriber 1 gets id 3.
    // Field k is bound at k + 1 because the id takes the first parameter.
    for (int i = -1; i < m_office.subscribers(); ++i) {
        sqlite3_bind_int64(insert, 1, i + 2);
        for (const auto &[k, v] : i < 0 ? m_office.systemRecord() : m_office.subscriber(i)) {
            switch (fields[k - 1].type) {
            case FieldType::Text:
            case FieldType::Bytes:
                bindBlob(insert, k + 1, gbk::encodeLossy(v.toString()));
                break;
            case FieldType::Memo:
                // The memo text goes in first, because the record stores the row id it was given.
                // That id must be read before the next insert on this connection replaces it.
                bindBlob(memo, 1, gbk::encodeLossy(v.toString()));
                check(db, sqlite3_step(memo), "insert memo");
                sqlite3_reset(memo);
                sqlite3_bind_int64(insert, k + 1, sqlite3_last_insert_rowid(db));
                break;
            case FieldType::Float:
                // The value is rounded to single precision before it is stored as a double: 0.1
                // becomes about 0.10000000149.
                sqlite3_bind_double(insert, k + 1, double(float(v.toDouble())));
                break;
            case FieldType::DateTime:
                sqlite3_bind_int64(insert, k + 1, stored::encodeDate(v.toDateTime()));
                break;
            default:
                sqlite3_bind_int64(insert, k + 1, v.toLongLong());
            }
        }
        check(db, sqlite3_step(insert), "insert record");
        sqlite3_reset(insert);
        // A reset keeps the bound values. Without clearing them, a field absent from the next
        // record would take over this record's value instead of NULL.
        sqlite3_clear_bindings(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(memo);
    // rolloverWithJournal() inserts into main.journal, and nothing else in this class creates that
    // table.
    for (const SideSchemaItem &item : journalSchema())
        exec(db, item.sql);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// Reads the meta values, the field list and the record ids inside one exclusive transaction. The
// ids stay in m_ids in ascending order, and the update methods take a record's position from its
// index there.
void SqliteBaseline::open()
{
    m_db = openPair(file(files::kSubscribers), false);
    exec(m_db, "BEGIN EXCLUSIVE");
    sqlite3_stmt *meta = prepare(m_db, "SELECT value FROM main.meta UNION ALL SELECT value FROM memo.meta");
    // Stepping to the end fetches every row; the values themselves aren't used.
    while (sqlite3_step(meta) == SQLITE_ROW) {
    }
    sqlite3_finalize(meta);
    sqlite3_stmt *fields = prepare(m_db, "SELECT no, name, type, maxlen FROM main.fields ORDER BY no");
    while (sqlite3_step(fields) == SQLITE_ROW)
        gbk::decode(QByteArray(static_cast<const char *>(sqlite3_column_blob(fields, 1)), sqlite3_column_bytes(fields, 1)));
    sqlite3_finalize(fields);
    sqlite3_stmt *ids = prepare(m_db, "SELECT id FROM main.records ORDER BY id");
    m_ids.clear();
    while (sqlite3_step(ids) == SQLITE_ROW)
        m_ids.push_back(sqlite3_column_int64(ids, 0));
    sqlite3_finalize(ids);
    exec(m_db, "COMMIT");
}

// Reads each field of each record and adds something to total: the decoded length for text and
// memos, 1 for a valid date or a nonzero number. A total of zero means that nothing was read and
// fails the run.
void SqliteBaseline::scan()
{
    const FieldList &fields = subscriberFields();
    sqlite3_stmt *rows = prepare(m_db, "SELECT id, " + columnList(sub::Count) + " FROM main.records ORDER BY id");
    sqlite3_stmt *memo = prepare(m_db, "SELECT text FROM memo.memo WHERE id = ?");
    // The pointer from sqlite is valid only until the statement moves on, so the bytes are copied
    // into a QByteArray.
    auto blob = [](sqlite3_stmt *st, int col) {
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
    };
    qsizetype total = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        for (int k = 1; k <= sub::Count; ++k) {
            const bool null = sqlite3_column_type(rows, k) == SQLITE_NULL;
            switch (fields[k - 1].type) {
            case FieldType::Text:
                total += null ? 0 : gbk::decode(blob(rows, k)).size();
                break;
            case FieldType::Memo:
                if (!null) {
                    // The record holds only the memo's id, so each memo costs a lookup in the
                    // second file. The reset afterwards is required: sqlite refuses to bind to a
                    // statement that is still running.
                    sqlite3_bind_int64(memo, 1, sqlite3_column_int64(rows, k));
                    if (sqlite3_step(memo) == SQLITE_ROW)
                        total += gbk::decode(blob(memo, 0)).size();
                    sqlite3_reset(memo);
                }
                break;
            case FieldType::DateTime:
                total += (null ? emptyDate() : stored::decodeDate(sqlite3_column_int64(rows, k))).isValid();
                break;
            case FieldType::Float:
                total += sqlite3_column_double(rows, k) != 0;
                break;
            default:
                total += sqlite3_column_int64(rows, k) != 0;
            }
        }
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(memo);
    if (total == 0)
        fail(QStringLiteral("baseline scan read nothing"));
}

// Gives each record two values computed from its position, by the formulas
// StorageBench::modifyAll() uses with recNo(). Position 125 gets (125 % 24) * 10 = 50 in c7 and
// 125 % 120 = 5 in c12.
void SqliteBaseline::modifyAll()
{
    exec(m_db, "BEGIN");
    sqlite3_stmt *update = prepare(m_db, "UPDATE main.records SET c7 = ?, c12 = ? WHERE id = ?");
    for (size_t i = 0; i < m_ids.size(); ++i) {
        const int pos = int(i) + 1;
        sqlite3_bind_double(update, 1, double(float((pos % 24) * 10)));
        sqlite3_bind_double(update, 2, double(float(pos % 120)));
        sqlite3_bind_int64(update, 3, m_ids[i]);
        check(m_db, sqlite3_step(update), "update");
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    exec(m_db, "COMMIT");
}

// Updates each record and inserts its journal entry straight after, alternating between two
// prepared statements. The commit comes after the last record, so its cost is paid once for the
// whole run.
void SqliteBaseline::rolloverWithJournal()
{
    exec(m_db, "BEGIN");
    sqlite3_stmt *update = prepare(m_db, "UPDATE main.records SET c7 = ?, c13 = ? WHERE id = ?");
    sqlite3_stmt *insert = prepare(
        m_db, "INSERT INTO main.journal(time, day, role, kind, record_id, record_no, name, user_no, amount, months,"
              " paid_before, paid_after, arrears_before, arrears_after, year_before, year_after, rollover_before,"
              " rollover_after, receipt, reverses, detail) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // The role, name and number are the same in each entry, so they are encoded once, outside the
    // loop.
    const QByteArray role = gbk::encodeLossy(QStringLiteral("管理员"));
    const QByteArray name = gbk::encodeLossy(QStringLiteral("张三"));
    const QByteArray number = QByteArrayLiteral("0012345");
    const qint64 when = stored::encodeDate(m_office.now());
    for (size_t i = 0; i < m_ids.size(); ++i) {
        const int pos = int(i) + 1;
        sqlite3_bind_double(update, 1, double(float((pos % 24) * 10)));
        sqlite3_bind_int64(update, 2, when);
        sqlite3_bind_int64(update, 3, m_ids[i]);
        check(m_db, sqlite3_step(update), "update");
        sqlite3_reset(update);
        // k counts the parameters in the order of the column list. Eight are bound singly, the
        // loop fills 9 to 20, from amount to reverses, and detail is number 21. A column added to
        // the statement must be added here at the same place.
        int k = 0;
        sqlite3_bind_int64(insert, ++k, when);
        sqlite3_bind_int64(insert, ++k, m_office.now().date().toJulianDay());
        bindBlob(insert, ++k, role);
        sqlite3_bind_int(insert, ++k, 6);
        sqlite3_bind_int64(insert, ++k, m_ids[i]);
        sqlite3_bind_int(insert, ++k, pos);
        bindBlob(insert, ++k, name);
        bindBlob(insert, ++k, number);
        for (int n = 0; n < 12; ++n)
            sqlite3_bind_int64(insert, ++k, pos + n);
        // An empty QByteArray still gives a non-null pointer, so detail is stored as a blob of
        // length zero and not as NULL.
        bindBlob(insert, ++k, QByteArray());
        check(m_db, sqlite3_step(insert), "insert journal");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(update);
    sqlite3_finalize(insert);
    exec(m_db, "COMMIT");
}

// Copies six fields of the matching records into a new list database. The target has its own
// connection, so each row is read from m_db and inserted through the other one.
void SqliteBaseline::copyWhere()
{
    // 用户名称, 用户地址, 联系电话, 收视结止, 欠费金额, 用户编号
    const int listed[] = {sub::Name, sub::Address, sub::Phone, sub::PaidUntil, sub::Arrears, sub::UserNumber};
    FieldList listFields;
    QByteArray selected;
    for (int k : listed) {
        listFields << subscriberFields()[k - 1];
        selected += (selected.isEmpty() ? "" : ", ") + stored::column(k);
    }
    sqlite3 *target = openPair(file(files::kList), true);
    exec(target, "BEGIN");
    createTables(target, "main", "memo", int(listFields.size()));
    insertFields(target, "main", listFields);
    sqlite3_stmt *insert = prepare(target, "INSERT INTO main.records(" + columnList(6) + ") VALUES(?, ?, ?, ?, ?, ?)");
    sqlite3_stmt *rows = prepare(m_db, "SELECT " + selected + " FROM main.records ORDER BY id");
    while (sqlite3_step(rows) == SQLITE_ROW) {
        // The indexes are places in listed: 0 is the name, 4 the arrears. A NULL name also has
        // length 0 and is skipped. Arrears of 49.99 yuan are left out, and exactly 50 is copied.
        if (sqlite3_column_bytes(rows, 0) == 0 || Money::fromStored(sqlite3_column_double(rows, 4)) < Money::fromYuan(50))
            continue;
        // The values are passed on as stored, without decoding. No id is given, so the list
        // numbers its records from 1.
        for (int c = 0; c < 6; ++c)
            sqlite3_bind_value(insert, c + 1, sqlite3_column_value(rows, c));
        check(target, sqlite3_step(insert), "insert list record");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(insert);
    exec(target, "COMMIT");
    sqlite3_close(target);
}

// Creates the empty target pair on its own connection, then attaches both files to m_db, so that
// sqlite can sort and copy within single statements.
void SqliteBaseline::sortByAddress()
{
    const QString tep = file(files::kSortScratch);
    sqlite3 *target = openPair(tep, true);
    exec(target, "BEGIN");
    createTables(target, "main", "memo", sub::Count);
    exec(target, "COMMIT");
    // The target must be closed before it is attached, or its exclusive locks would block m_db.
    sqlite3_close(target);

    attach(m_db, tep, false, "dst");
    attach(m_db, RecordDb::memoPathFor(tep), false, "dstmemo");
    exec(m_db, "BEGIN");
    exec(m_db, "INSERT INTO dst.fields SELECT * FROM main.fields");
    const QByteArray columns = columnList(sub::Count);
    // The id is left out, so new ids follow the sorted order. Blobs compare byte by byte, and
    // equal values keep their old order through id: ids 1, 2, 3 with c2 = B, A, A become 3, 1, 2.
    exec(m_db, "INSERT INTO dst.records(" + columns + ") SELECT " + columns + " FROM main.records ORDER BY c2, id");
    // Memos keep their ids, because the copied records still refer to them by number.
    exec(m_db, "INSERT INTO dstmemo.memo SELECT id, text FROM memo.memo");
    exec(m_db, "COMMIT");
    // DETACH fails inside a transaction, so it follows the COMMIT. It also frees both names for
    // the next run's ATTACH.
    exec(m_db, "DETACH DATABASE dst");
    exec(m_db, "DETACH DATABASE dstmemo");
}

} // namespace vendrel::bench
