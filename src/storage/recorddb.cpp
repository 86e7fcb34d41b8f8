// The record database: creating and opening a pair, the cursor and reading.
// Writing lives in recordwrite.cpp, copies and sorts in recordcopy.cpp, the
// crash-safe swap of whole pairs in pairswap.cpp.
#include "storage/recorddb.h"

#include "common/gbk.h"
#include "common/textconv.h"
#include "storage/recordsql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

namespace vendrel {

namespace {

const char *const kMainFormat = "vendrel-kvf-1";
const char *const kMemoFormat = "vendrel-edt-1";
// Rows read per query while moving through the records in order: a scan costs one query per block.
constexpr int kCacheBlock = 512;

QByteArray newPairId()
{
    QByteArray id(16, '\0');
    QRandomGenerator::system()->generate(id.begin(), id.end());
    return id.toHex();
}

QString sqliteMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("无法打开文件");
}

// Writes one new file of a pair in a single commit.
Status createFile(const QString &path, const QList<QByteArray> &statements)
{
    sqlite3 *db = nullptr;
    Status status;
    if (stored::openFile(path, true, &db) != SQLITE_OK) {
        status = Status::error(QStringLiteral("无法创建文件 %1: %2").arg(path, sqliteMessage(db)));
    } else {
        QByteArray script = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN;";
        for (const QByteArray &sql : statements)
            script += sql + ";";
        script += "COMMIT;";
        char *err = nullptr;
        if (sqlite3_exec(db, script.constData(), nullptr, nullptr, &err) != SQLITE_OK)
            status = Status::error(QStringLiteral("无法创建文件 %1: %2").arg(path, QString::fromUtf8(err ? err : "")));
        sqlite3_free(err);
    }
    sqlite3_close(db);
    return status;
}

// Removes a file with its journal and any super-journal a commit over both files left.
bool removeWithJournals(const QString &path)
{
    QFile::remove(path + QStringLiteral("-journal"));
    const QFileInfo info(path);
    const QStringList superJournals = info.dir().entryList({info.fileName() + QStringLiteral("-mj*")}, QDir::Files);
    for (const QString &name : superJournals)
        QFile::remove(info.dir().filePath(name));
    return !QFile::exists(path) || QFile::remove(path);
}

} // namespace

bool isValidFieldType(int code)
{
    switch (code) {
    case 3: case 4: case 5: case 8: case 10: case 11: case 12:
        return true;
    default:
        return false;
    }
}

RecordDb::~RecordDb()
{
    if (m_inTransaction)
        rollback();
    m_statements.clear();
    sqlite3_close(m_db);
}

QString RecordDb::memoPathFor(const QString &mainPath)
{
    const QFileInfo info(mainPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".edt"));
}

bool RecordDb::removeFiles(const QString &mainPath)
{
    // A journal or a pending swap left beside the old pair must never be applied to a new one.
    const bool mainGone = removeWithJournals(mainPath);
    const bool memoGone = removeWithJournals(memoPathFor(mainPath));
    QFile::remove(swapIntentPath(mainPath));
    return mainGone && memoGone && !QFile::exists(swapIntentPath(mainPath));
}

Status RecordDb::create(const QString &mainPath, const FieldList &fields, const QDateTime &created)
{
    if (fields.isEmpty())
        return Status::error(QStringLiteral("字段表为空"));
    if (!created.isValid())
        return Status::error(QStringLiteral("创建时间无效"));
    const QByteArray pair = newPairId();
    QByteArray columns;
    QList<QByteArray> mainSql{
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value)",
        "CREATE TABLE fields(no INTEGER PRIMARY KEY, name BLOB NOT NULL, type INTEGER NOT NULL, maxlen INTEGER NOT NULL)",
        "INSERT INTO meta VALUES('format', '" + QByteArray(kMainFormat) + "'), ('pair', '" + pair + "'), ('created', "
            + QByteArray::number(stored::encodeDate(created)) + "), ('changes', 0)"};
    QStringList seen;
    for (int k = 1; k <= fields.size(); ++k) {
        const FieldDef &f = fields[k - 1];
        const Result<QByteArray> name = gbk::encode(f.name);
        if (f.name.isEmpty() || seen.contains(f.name) || !name || !isValidFieldType(int(f.type))
            || (f.type == FieldType::Text && f.maxLength < 1))
            return Status::error(QStringLiteral("字段定义错误: %1").arg(f.name));
        seen << f.name;
        columns += ", " + stored::column(k);
        // The name goes in as a hex literal: no text of the caller becomes SQL.
        mainSql << "INSERT INTO fields VALUES(" + QByteArray::number(k) + ", x'" + name->toHex() + "', "
                       + QByteArray::number(int(f.type)) + ", " + QByteArray::number(f.maxLength) + ")";
    }
    mainSql << "CREATE TABLE records(id INTEGER PRIMARY KEY" + columns + ")";
    const QList<QByteArray> memoSql{
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value)",
        "CREATE TABLE memo(id INTEGER PRIMARY KEY, text BLOB NOT NULL)",
        "INSERT INTO meta VALUES('format', '" + QByteArray(kMemoFormat) + "'), ('pair', '" + pair + "')"};

    if (!removeFiles(mainPath))
        return Status::error(QStringLiteral("无法替换文件 %1").arg(mainPath));
    // The main file last: a pair without its main file is not a database.
    const QString memoPath = memoPathFor(mainPath);
    Status status = createFile(memoPath, memoSql);
    if (status)
        status = createFile(mainPath, mainSql);
    if (!status)
        removeFiles(mainPath);
    return status;
}

Result<std::unique_ptr<RecordDb>> RecordDb::open(const QString &mainPath, ShareMode mode)
{
    if (Status swap = finishPendingSwaps(mainPath); !swap)
        return swap;
    const QString memoPath = memoPathFor(mainPath);
    if (!QFileInfo(mainPath).isFile())
        return Status::error(QStringLiteral("文件不存在: %1").arg(mainPath));
    if (!QFileInfo(memoPath).isFile())
        return Status::error(QStringLiteral("备注文件不存在: %1").arg(memoPath));

    std::unique_ptr<RecordDb> db(new RecordDb);
    db->m_path = mainPath;
    if (stored::openFile(mainPath, false, &db->m_db) != SQLITE_OK)
        return db->readError();
    sqlite3_extended_result_codes(db->m_db, 1);
    if (Status s = db->attachMemo(memoPath, mode); !s)
        return s;
    // Read the schema inside the transaction that takes the locks: a file that turns
    // out not to be ours is left exactly as it was (the rollback writes nothing).
    if (Status s = db->exec(mode == ShareMode::Exclusive ? "BEGIN EXCLUSIVE" : "BEGIN"); !s)
        return db->readError();
    Status status = db->loadSchema();
    if (status)
        status = db->loadRowids();
    if (status && !db->exec("COMMIT"))
        status = db->readError();
    if (!status) {
        db->exec("ROLLBACK");
        return status;
    }
    return db;
}

// Both files in rollback-journal mode with full sync, so one commit over both is
// atomic (SQLite's super-journal). In exclusive locking mode the locks the first
// transaction takes are held until close.
Status RecordDb::attachMemo(const QString &memoPath, ShareMode mode)
{
    if (mode == ShareMode::Exclusive) {
        if (Status s = exec("PRAGMA locking_mode=EXCLUSIVE"); !s)
            return readError();
    }
    Statement *attach = statement("ATTACH DATABASE ? AS memo");
    if (!attach)
        return readError();
    const QByteArray uri = stored::fileUri(memoPath, false);
    sqlite3_stmt *s = attach->reset();
    sqlite3_bind_text(s, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return readError();
    for (const char *sql : {"PRAGMA main.journal_mode=DELETE", "PRAGMA memo.journal_mode=DELETE",
                            "PRAGMA main.synchronous=FULL", "PRAGMA memo.synchronous=FULL"}) {
        if (Status st = exec(sql); !st)
            return readError();
    }
    return {};
}

RecordDb::Statement *RecordDb::statement(const QByteArray &sql) const
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second.get();
    auto st = std::make_unique<Statement>();
    if (sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st->stmt, nullptr)
        != SQLITE_OK)
        return nullptr; // not kept: a later call may succeed (the file was busy, say)
    return m_statements.emplace(sql, std::move(st)).first->second.get();
}

Status RecordDb::exec(const QByteArray &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &err);
    const QString message = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    return rc == SQLITE_OK ? Status() : Status::error(message);
}

Status RecordDb::sqlError(const QString &what) const
{
    const int code = m_db ? sqlite3_errcode(m_db) & 0xff : SQLITE_CANTOPEN;
    QString reason;
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        reason = QStringLiteral("文件正被另一个程序使用");
        break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        reason = QStringLiteral("文件已损坏或不是本系统的数据库");
        break;
    case SQLITE_FULL:
        reason = QStringLiteral("磁盘已满");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        reason = QStringLiteral("文件无法打开或不可写");
        break;
    default:
        reason = sqliteMessage(m_db);
    }
    return Status::error(QStringLiteral("%1: %2").arg(what, reason));
}

Status RecordDb::readError() const
{
    return sqlError(QStringLiteral("无法读取 %1").arg(m_path));
}

Status RecordDb::writeError() const
{
    return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
}

Status RecordDb::damaged() const
{
    return Status::error(QStringLiteral("文件已损坏或不是本系统的数据库: %1").arg(m_path));
}

Status RecordDb::loadSchema()
{
    QVariant mainFormat, memoFormat, mainPair, memoPair, created;
    const std::pair<QByteArray, QVariant *> metas[] = {
        {"SELECT value FROM main.meta WHERE key = 'format'", &mainFormat},
        {"SELECT value FROM memo.meta WHERE key = 'format'", &memoFormat},
        {"SELECT value FROM main.meta WHERE key = 'pair'", &mainPair},
        {"SELECT value FROM memo.meta WHERE key = 'pair'", &memoPair},
        {"SELECT value FROM main.meta WHERE key = 'created'", &created}};
    for (const auto &[sql, out] : metas) {
        Statement *st = statement(sql);
        if (!st) // no such table: a database, but not one of ours (or an empty file)
            return (sqlite3_errcode(m_db) & 0xff) == SQLITE_ERROR ? damaged() : readError();
        sqlite3_stmt *s = st->reset();
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            *out = stored::read(s, 0);
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return readError();
    }
    if (mainFormat.toByteArray() != kMainFormat || memoFormat.toByteArray() != kMemoFormat
        || created.typeId() != QMetaType::LongLong)
        return damaged();
    if (mainPair.toByteArray() != memoPair.toByteArray())
        return Status::error(QStringLiteral("主文件与备注文件不配套: %1").arg(m_path));
    m_created = stored::decodeDate(created.toLongLong());
    m_pairId = mainPair.toByteArray();

    Statement *st = statement("SELECT no, name, type, maxlen FROM main.fields ORDER BY no");
    if (!st)
        return damaged();
    sqlite3_stmt *s = st->reset();
    m_fields.clear();
    int rc;
    bool valid = true;
    while (valid && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        const int type = sqlite3_column_int(s, 2);
        valid = sqlite3_column_int(s, 0) == m_fields.size() + 1 && isValidFieldType(type);
        m_fields.append({gbk::decode(stored::read(s, 1).toByteArray()), FieldType(type), sqlite3_column_int(s, 3)});
    }
    sqlite3_reset(s);
    if (!valid || m_fields.isEmpty())
        return damaged();
    if (rc != SQLITE_DONE)
        return readError();

    // The records table must have a column for every field, and the memo table must exist.
    QByteArray columns, params;
    for (int k = 1; k <= fieldCount(); ++k) {
        columns += ", " + stored::column(k);
        params += ", ?";
    }
    m_insertSql = "INSERT INTO main.records(id" + columns + ") VALUES(?" + params + ")";
    m_selectSql = "SELECT id" + columns + " FROM main.records WHERE id >= ? ORDER BY id LIMIT ?";
    if (!statement(m_insertSql) || !statement(m_selectSql) || !statement("SELECT text FROM memo.memo WHERE id = ?"))
        return damaged();
    return {};
}

Status RecordDb::loadRowids()
{
    forgetCache();
    m_rowids.clear();
    Statement *st = statement("SELECT id FROM main.records ORDER BY id");
    if (!st)
        return damaged();
    sqlite3_stmt *s = st->reset();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        m_rowids.push_back(sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? Status() : readError();
}

qint64 RecordDb::changeCounter() const
{
    // Read from the file, not kept: in shared use another handle may have written.
    Statement *st = statement("SELECT value FROM main.meta WHERE key = 'changes'");
    if (!st)
        return -1;
    sqlite3_stmt *s = st->reset();
    const int rc = sqlite3_step(s);
    const qint64 changes = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0; // a pair from before the counter: 0
    sqlite3_reset(s);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? changes : -1;
}

FieldDef RecordDb::field(int k) const
{
    return k >= 1 && k <= m_fields.size() ? m_fields[k - 1] : FieldDef{};
}

int RecordDb::fieldNumber(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name)
            return i + 1;
    return 0;
}

void RecordDb::first()
{
    m_pos = 1;
}

void RecordDb::skip(int n)
{
    m_pos = int(std::clamp<qint64>(qint64(m_pos) + n, 0, recordCount() + 1));
}

bool RecordDb::atEnd() const
{
    return m_pos < 1 || m_pos > recordCount();
}

bool RecordDb::go(int recNo)
{
    if (recNo < 1 || recNo > recordCount()) {
        m_pos = recordCount() + 1;
        return false;
    }
    m_pos = recNo;
    return true;
}

void RecordDb::forgetCache() const
{
    m_cache.clear();
    m_cacheStart = 0;
}

const RecordDb::Row *RecordDb::rowAt(int pos) const
{
    if (pos < 1 || pos > recordCount())
        return nullptr;
    const int cacheEnd = m_cacheStart + int(m_cache.size());
    if (m_cacheStart == 0 || pos < m_cacheStart || pos >= cacheEnd) {
        // Going on from the cached rows reads a block onwards (or backwards); a jump
        // reads just the one row, so visiting records in any order stays cheap.
        if (m_cacheStart > 0 && pos == cacheEnd)
            fetchRows(pos, kCacheBlock);
        else if (m_cacheStart > 0 && pos == m_cacheStart - 1)
            fetchRows(std::max(1, pos - kCacheBlock + 1), pos - std::max(1, pos - kCacheBlock + 1) + 1);
        else
            fetchRows(pos, m_cacheStart == 0 ? kCacheBlock : 1);
        if (m_cacheStart == 0 || pos >= m_cacheStart + int(m_cache.size()))
            return nullptr;
    }
    return &m_cache[pos - m_cacheStart];
}

// Reads up to count rows from firstPos on into the cache.
void RecordDb::fetchRows(int firstPos, int count) const
{
    forgetCache();
    Statement *st = statement(m_selectSql);
    if (!st)
        return;
    sqlite3_stmt *s = st->reset();
    sqlite3_bind_int64(s, 1, m_rowids[firstPos - 1]);
    sqlite3_bind_int(s, 2, count);
    int pos = firstPos;
    m_cache.reserve(count);
    while (pos <= recordCount() && sqlite3_step(s) == SQLITE_ROW) {
        if (sqlite3_column_int64(s, 0) != m_rowids[pos - 1])
            break; // changed behind our back: keep what matches
        Row row;
        row.reserve(fieldCount());
        for (int k = 1; k <= fieldCount(); ++k)
            row.push_back(stored::read(s, k));
        m_cache.push_back(std::move(row));
        ++pos;
    }
    sqlite3_reset(s);
    if (!m_cache.empty())
        m_cacheStart = firstPos;
}

Result<QByteArray> RecordDb::memoBytes(qint64 id) const
{
    Statement *st = statement("SELECT text FROM memo.memo WHERE id = ?");
    if (!st)
        return readError();
    sqlite3_stmt *s = st->reset();
    sqlite3_bind_int64(s, 1, id);
    const int rc = sqlite3_step(s);
    QByteArray bytes;
    if (rc == SQLITE_ROW)
        bytes = stored::read(s, 0).toByteArray();
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return readError();
    return bytes;
}

QVariant RecordDb::value(int k) const
{
    if (k < 1 || k > fieldCount())
        return QString();
    const Row *row = currentRow();
    return valueOf(k, row ? (*row)[k - 1] : QVariant());
}

// The value of field k from its stored form.
QVariant RecordDb::valueOf(int k, const QVariant &raw) const
{
    switch (m_fields[k - 1].type) {
    case FieldType::Int32:
        return raw.isNull() ? 0 : int(raw.toLongLong());
    case FieldType::Int64:
        return raw.isNull() ? qlonglong(0) : raw.toLongLong();
    case FieldType::Float:
        return raw.isNull() ? 0.0 : raw.toDouble();
    case FieldType::DateTime:
        return dateOf(raw.isNull() ? stored::emptyDateKey() : raw.toLongLong());
    case FieldType::Text:
        return raw.isNull() ? QString() : gbk::decode(raw.toByteArray());
    case FieldType::Bytes:
        return raw.isNull() ? QByteArray() : raw.toByteArray();
    case FieldType::Memo: {
        if (raw.isNull())
            return QString();
        const Result<QByteArray> bytes = memoBytes(raw.toLongLong());
        return bytes ? gbk::decode(*bytes) : QString();
    }
    }
    return {};
}

QDateTime RecordDb::dateOf(qint64 stored) const
{
    constexpr size_t kMostDates = 4096;
    auto it = m_dates.find(stored);
    if (it != m_dates.end())
        return it->second;
    if (m_dates.size() >= kMostDates)
        m_dates.clear();
    QDateTime date = stored::decodeDate(stored);
    if (!date.isValid())
        date = emptyDate();
    return m_dates.emplace(stored, date).first->second;
}

QString RecordDb::text(int k) const
{
    return valueText(value(k));
}

double RecordDb::number(int k) const
{
    return value(k).toDouble();
}

QDateTime RecordDb::date(int k) const
{
    const QVariant v = value(k);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : emptyDate();
}

QByteArray RecordDb::bytes(int k) const
{
    const QVariant v = value(k);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : gbk::encodeLossy(v.toString());
}

} // namespace vendrel
