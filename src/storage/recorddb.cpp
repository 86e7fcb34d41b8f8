#include "storage/recorddb.h"

#include "common/gbk.h"
#include "common/textconv.h"
#include "storage/filesync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace vendrel {

namespace {

const char *const kMainFormat = "vendrel-kvf-1";
const char *const kMemoFormat = "vendrel-edt-1";
constexpr int kCacheBlock = 512;

// Dates are stored as local, zone-free milliseconds from the Julian day origin.
qint64 encodeDate(const QDateTime &dt)
{
    return dt.date().toJulianDay() * 86400000LL + dt.time().msecsSinceStartOfDay();
}

QDateTime decodeDate(qint64 ms)
{
    const qint64 day = ms / 86400000LL;
    const int msec = int(ms % 86400000LL);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msec));
}

QByteArray columnName(int k)
{
    return "c" + QByteArray::number(k);
}

QByteArray newPairId()
{
    QByteArray id(16, '\0');
    QRandomGenerator::system()->generate(id.begin(), id.end());
    return id.toHex();
}

QString errorText(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("无法打开文件");
}

// Opens one file of a pair by itself, for create. The caller closes it.
Status createFile(const QString &path, const QList<QByteArray> &statements)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Status status;
    if (rc != SQLITE_OK) {
        status = Status::error(QStringLiteral("无法创建文件 %1: %2").arg(path, errorText(db)));
    } else {
        for (const QByteArray &sql : statements) {
            char *err = nullptr;
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                status = Status::error(QStringLiteral("无法创建文件 %1: %2")
                                           .arg(path, QString::fromUtf8(err ? err : "")));
                sqlite3_free(err);
                break;
            }
        }
    }
    sqlite3_close(db);
    return status;
}

void removeWithJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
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

// A prepared statement kept for the life of the handle.
struct RecordDb::Statement {
    QByteArray sql;
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }

    sqlite3_stmt *reset()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return stmt;
    }
};

namespace {

void bindValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_bind_null(stmt, index);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    default: {
        const QByteArray bytes = v.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, col)),
                                   sqlite3_column_bytes(stmt, col)));
    }
}

} // namespace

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
    const QString memoPath = memoPathFor(mainPath);
    removeWithJournal(mainPath);
    removeWithJournal(memoPath);
    return !QFile::exists(mainPath) && !QFile::exists(memoPath);
}

Status RecordDb::create(const QString &mainPath, const FieldList &fields, const QDateTime &created)
{
    if (fields.isEmpty())
        return Status::error(QStringLiteral("字段表为空"));
    QList<QByteArray> mainSql;
    QByteArray columns;
    QStringList seen;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields[i];
        if (f.name.isEmpty() || seen.contains(f.name) || !isValidFieldType(int(f.type)))
            return Status::error(QStringLiteral("字段定义错误: %1").arg(f.name));
        seen << f.name;
        columns += ", " + columnName(i + 1);
    }
    const QByteArray pair = newPairId();
    mainSql << "PRAGMA journal_mode=DELETE"
            << "CREATE TABLE meta(key TEXT PRIMARY KEY, value)"
            << "CREATE TABLE fields(no INTEGER PRIMARY KEY, name BLOB NOT NULL, type INTEGER NOT NULL, maxlen INTEGER NOT NULL)"
            << "CREATE TABLE records(id INTEGER PRIMARY KEY" + columns + ")"
            << "INSERT INTO meta VALUES('format', '" + QByteArray(kMainFormat) + "'), ('pair', '" + pair
                   + "'), ('created', " + QByteArray::number(encodeDate(created)) + ")";
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields[i];
        const Result<QByteArray> name = gbk::encode(f.name);
        if (!name)
            return Status::error(QStringLiteral("字段名无法保存: %1").arg(f.name));
        mainSql << "INSERT INTO fields VALUES(" + QByteArray::number(i + 1) + ", x'" + name->toHex() + "', "
                       + QByteArray::number(int(f.type)) + ", " + QByteArray::number(f.maxLength) + ")";
    }
    const QList<QByteArray> memoSql{
        "PRAGMA journal_mode=DELETE",
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value)",
        "CREATE TABLE memo(id INTEGER PRIMARY KEY, text BLOB NOT NULL)",
        "INSERT INTO meta VALUES('format', '" + QByteArray(kMemoFormat) + "'), ('pair', '" + pair + "')"};

    const QString memoPath = memoPathFor(mainPath);
    if (!removeFiles(mainPath))
        return Status::error(QStringLiteral("无法替换文件 %1").arg(mainPath));
    Status status = createFile(memoPath, memoSql);
    if (status)
        status = createFile(mainPath, mainSql);
    if (!status) {
        removeWithJournal(mainPath);
        removeWithJournal(memoPath);
    }
    return status;
}

Result<std::unique_ptr<RecordDb>> RecordDb::open(const QString &mainPath, ShareMode mode)
{
    if (Status swap = finishPendingSwaps(mainPath); !swap)
        return swap;
    const QString memoPath = memoPathFor(mainPath);
    if (!QFile::exists(mainPath))
        return Status::error(QStringLiteral("文件不存在: %1").arg(mainPath));
    if (!QFile::exists(memoPath))
        return Status::error(QStringLiteral("备注文件不存在: %1").arg(memoPath));

    std::unique_ptr<RecordDb> db(new RecordDb);
    db->m_path = mainPath;
    if (sqlite3_open_v2(QFile::encodeName(mainPath).constData(), &db->m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        return db->sqlError(QStringLiteral("无法打开 %1").arg(mainPath));
    sqlite3_extended_result_codes(db->m_db, 1);

    // Rollback journal with full sync: a commit over both files is atomic (super-journal).
    Status status = db->exec("PRAGMA journal_mode=DELETE");
    if (status)
        status = db->exec("PRAGMA synchronous=FULL");
    if (status && mode == ShareMode::Exclusive)
        status = db->exec("PRAGMA locking_mode=EXCLUSIVE");
    if (status) {
        Statement &attach = db->statement("ATTACH DATABASE ? AS memo");
        const QByteArray uri = QUrl::fromLocalFile(QFileInfo(memoPath).absoluteFilePath()).toEncoded() + "?mode=rw";
        sqlite3_stmt *s = attach.reset();
        sqlite3_bind_text(s, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_DONE)
            status = db->sqlError(QStringLiteral("无法打开 %1").arg(memoPath));
        sqlite3_reset(s);
    }
    if (status && mode == ShareMode::Exclusive) {
        // Take the lock now: a write in exclusive locking mode keeps it until close.
        status = db->exec("BEGIN EXCLUSIVE");
        if (status) {
            status = db->exec("UPDATE main.meta SET value = value WHERE key = 'format'");
            if (status)
                status = db->exec("UPDATE memo.meta SET value = value WHERE key = 'format'");
            status = status ? db->exec("COMMIT") : (db->exec("ROLLBACK"), status);
        }
    }
    if (!status)
        return db->sqlError(QStringLiteral("无法打开 %1").arg(mainPath));
    status = db->loadSchema();
    if (status)
        status = db->loadRowids();
    if (!status)
        return status;
    return db;
}

RecordDb::Statement &RecordDb::statement(const QByteArray &sql) const
{
    for (auto &s : m_statements)
        if (s->sql == sql)
            return *s;
    auto s = std::make_unique<Statement>();
    s->sql = sql;
    if (sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s->stmt, nullptr)
        != SQLITE_OK) {
        s->stmt = nullptr;
    }
    m_statements.push_back(std::move(s));
    return *m_statements.back();
}

Status RecordDb::exec(const QByteArray &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        return Status::error(message);
    }
    return {};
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
        reason = QStringLiteral("文件不可写");
        break;
    default:
        reason = errorText(m_db);
    }
    return Status::error(QStringLiteral("%1: %2").arg(what, reason));
}

Status RecordDb::loadSchema()
{
    const QString bad = QStringLiteral("文件已损坏或不是本系统的数据库: %1").arg(m_path);
    auto readMeta = [&](const QByteArray &schema, const char *key, QVariant *out) -> Status {
        Statement &st = statement("SELECT value FROM " + schema + ".meta WHERE key = ?");
        if (!st.stmt)
            return sqlError(QStringLiteral("无法读取 %1").arg(m_path));
        sqlite3_stmt *s = st.reset();
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            *out = columnValue(s, 0);
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return sqlError(QStringLiteral("无法读取 %1").arg(m_path));
        return rc == SQLITE_ROW ? Status() : Status::error(bad);
    };
    QVariant mainFormat, memoFormat, mainPair, memoPair, created;
    for (Status s : {readMeta("main", "format", &mainFormat), readMeta("memo", "format", &memoFormat),
                     readMeta("main", "pair", &mainPair), readMeta("memo", "pair", &memoPair),
                     readMeta("main", "created", &created)})
        if (!s)
            return s;
    if (mainFormat.toByteArray() != kMainFormat || memoFormat.toByteArray() != kMemoFormat)
        return Status::error(bad);
    if (mainPair.toByteArray() != memoPair.toByteArray())
        return Status::error(QStringLiteral("主文件与备注文件不配套: %1").arg(m_path));
    m_created = decodeDate(created.toLongLong());

    Statement &st = statement("SELECT no, name, type, maxlen FROM main.fields ORDER BY no");
    if (!st.stmt)
        return sqlError(QStringLiteral("无法读取 %1").arg(m_path));
    sqlite3_stmt *s = st.reset();
    m_fields.clear();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const int type = sqlite3_column_int(s, 2);
        if (sqlite3_column_int(s, 0) != m_fields.size() + 1 || !isValidFieldType(type)) {
            sqlite3_reset(s);
            return Status::error(bad);
        }
        m_fields.append({gbk::decode(columnValue(s, 1).toByteArray()), FieldType(type), sqlite3_column_int(s, 3)});
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return sqlError(QStringLiteral("无法读取 %1").arg(m_path));
    if (m_fields.isEmpty())
        return Status::error(bad);
    return {};
}

Status RecordDb::loadRowids()
{
    Statement &st = statement("SELECT id FROM main.records ORDER BY id");
    if (!st.stmt)
        return sqlError(QStringLiteral("无法读取 %1").arg(m_path));
    sqlite3_stmt *s = st.reset();
    m_rowids.clear();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        m_rowids.push_back(sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
    m_cache.clear();
    m_cacheStart = 0;
    if (rc != SQLITE_DONE)
        return sqlError(QStringLiteral("无法读取 %1").arg(m_path));
    return {};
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
    m_pos = std::clamp(m_pos + n, 0, recordCount() + 1);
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

const std::vector<QVariant> *RecordDb::currentRow() const
{
    if (atEnd())
        return nullptr;
    if (m_cacheStart > 0 && m_pos >= m_cacheStart && m_pos < m_cacheStart + int(m_cache.size()))
        return &m_cache[m_pos - m_cacheStart];

    // Read a block from here on: scans then cost one query per block.
    QByteArray sql = "SELECT id";
    for (int k = 1; k <= fieldCount(); ++k)
        sql += ", " + columnName(k);
    sql += " FROM main.records WHERE id >= ? ORDER BY id LIMIT " + QByteArray::number(kCacheBlock);
    Statement &st = statement(sql);
    m_cache.clear();
    m_cacheStart = 0;
    if (!st.stmt)
        return nullptr;
    sqlite3_stmt *s = st.reset();
    sqlite3_bind_int64(s, 1, m_rowids[m_pos - 1]);
    int pos = m_pos;
    while (sqlite3_step(s) == SQLITE_ROW && pos <= recordCount()) {
        if (sqlite3_column_int64(s, 0) != m_rowids[pos - 1])
            break;
        std::vector<QVariant> row;
        row.reserve(fieldCount());
        for (int k = 1; k <= fieldCount(); ++k)
            row.push_back(columnValue(s, k));
        m_cache.push_back(std::move(row));
        ++pos;
    }
    sqlite3_reset(s);
    if (m_cache.empty())
        return nullptr;
    m_cacheStart = m_pos;
    return &m_cache.front();
}

QString RecordDb::memoTextById(qint64 id) const
{
    Statement &st = statement("SELECT text FROM memo.memo WHERE id = ?");
    if (!st.stmt)
        return {};
    sqlite3_stmt *s = st.reset();
    sqlite3_bind_int64(s, 1, id);
    QString text;
    if (sqlite3_step(s) == SQLITE_ROW)
        text = gbk::decode(columnValue(s, 0).toByteArray());
    sqlite3_reset(s);
    return text;
}

QVariant RecordDb::value(int k) const
{
    const FieldDef f = field(k);
    if (k < 1 || k > fieldCount())
        return QString();
    const std::vector<QVariant> *row = currentRow();
    const QVariant raw = row ? (*row)[k - 1] : QVariant();
    switch (f.type) {
    case FieldType::Int32:
        return raw.isNull() ? 0 : int(raw.toLongLong());
    case FieldType::Int64:
        return raw.isNull() ? qlonglong(0) : raw.toLongLong();
    case FieldType::Float:
        return raw.isNull() ? 0.0 : raw.toDouble();
    case FieldType::DateTime:
        return raw.isNull() ? emptyDate() : decodeDate(raw.toLongLong());
    case FieldType::Text:
        return raw.isNull() ? QString() : gbk::decode(raw.toByteArray());
    case FieldType::Bytes:
        return raw.isNull() ? QByteArray() : raw.toByteArray();
    case FieldType::Memo:
        return raw.isNull() ? QString() : memoTextById(raw.toLongLong());
    }
    return {};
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

// The stored form of a value for field k; memo fields give the GBK text, which the
// caller puts into the memo file.
Result<QVariant> RecordDb::toStored(int k, const QVariant &v)
{
    const FieldDef f = field(k);
    if (k < 1 || k > fieldCount())
        return Status::error(QStringLiteral("没有第%1个字段").arg(k));
    if (!v.isValid())
        return QVariant();
    switch (f.type) {
    case FieldType::Int32:
    case FieldType::Int64: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        const double lo = f.type == FieldType::Int32 ? double(std::numeric_limits<qint32>::min()) : -9.2e18;
        const double hi = f.type == FieldType::Int32 ? double(std::numeric_limits<qint32>::max()) : 9.2e18;
        if (!ok || !(d >= lo && d <= hi))
            return Status::error(QStringLiteral("“%1”的数值超出范围").arg(f.name));
        return QVariant(v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ? v.toLongLong()
                                                                                          : qlonglong(d));
    }
    case FieldType::Float: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(float(d)))
            return Status::error(QStringLiteral("“%1”的数值无效").arg(f.name));
        return QVariant(double(float(d)));
    }
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QVariant(qlonglong(encodeDate(dt))) : QVariant();
    }
    case FieldType::Text:
    case FieldType::Memo: {
        const Result<QByteArray> bytes = gbk::encode(v.toString());
        if (!bytes)
            return Status::error(QStringLiteral("“%1”中有无法保存的字符").arg(f.name));
        if (f.type == FieldType::Text && bytes->size() > f.maxLength)
            return Status::error(QStringLiteral("“%1”的内容过长(最多%2个字节，即%3个汉字)")
                                     .arg(f.name).arg(f.maxLength).arg(f.maxLength / 2));
        return QVariant(*bytes);
    }
    case FieldType::Bytes:
        return QVariant(v.toByteArray());
    }
    return QVariant();
}

Result<qint64> RecordDb::insertMemo(const QByteArray &gbkText)
{
    Statement &st = statement("INSERT INTO memo.memo(text) VALUES(?)");
    if (!st.stmt)
        return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
    sqlite3_stmt *s = st.reset();
    sqlite3_bind_blob(s, 1, gbkText.constData(), int(gbkText.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
    return qint64(sqlite3_last_insert_rowid(m_db));
}

Status RecordDb::withTransaction(const std::function<Status()> &work)
{
    if (m_inTransaction)
        return work();
    if (Status s = beginTransaction(); !s)
        return s;
    Status status = work();
    if (status)
        status = commit();
    if (!status)
        rollback();
    return status;
}

Status RecordDb::beginTransaction()
{
    if (m_inTransaction)
        return Status::error(QStringLiteral("事务已开始"));
    if (Status s = exec("BEGIN IMMEDIATE"); !s)
        return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
    m_inTransaction = true;
    return {};
}

Status RecordDb::commit()
{
    if (!m_inTransaction)
        return Status::error(QStringLiteral("没有进行中的事务"));
    if (Status s = exec("COMMIT"); !s)
        return sqlError(QStringLiteral("无法保存 %1").arg(m_path));
    m_inTransaction = false;
    return {};
}

void RecordDb::rollback()
{
    if (!m_inTransaction)
        return;
    exec("ROLLBACK");
    m_inTransaction = false;
    const int pos = m_pos;
    loadRowids();
    m_pos = std::clamp(pos, 1, recordCount() + 1);
}

Status RecordDb::add(const FieldValues &values)
{
    std::vector<QVariant> stored(fieldCount());
    for (const auto &[k, v] : values) {
        Result<QVariant> s = toStored(k, v);
        if (!s)
            return s.status();
        stored[k - 1] = *s;
    }
    qint64 newId = 0;
    Status status = withTransaction([&]() -> Status {
        for (int k = 1; k <= fieldCount(); ++k) {
            if (field(k).type == FieldType::Memo && stored[k - 1].isValid()) {
                Result<qint64> id = insertMemo(stored[k - 1].toByteArray());
                if (!id)
                    return id.status();
                stored[k - 1] = qlonglong(*id);
            }
        }
        QByteArray sql = "INSERT INTO main.records(id";
        QByteArray params = "VALUES(?";
        for (int k = 1; k <= fieldCount(); ++k) {
            sql += ", " + columnName(k);
            params += ", ?";
        }
        Statement &st = statement(sql + ") " + params + ")");
        if (!st.stmt)
            return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
        sqlite3_stmt *s = st.reset();
        newId = m_rowids.empty() ? 1 : m_rowids.back() + 1;
        sqlite3_bind_int64(s, 1, newId);
        for (int k = 1; k <= fieldCount(); ++k)
            bindValue(s, k + 1, stored[k - 1]);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE ? Status() : sqlError(QStringLiteral("无法写入 %1").arg(m_path));
    });
    if (status) {
        m_rowids.push_back(newId);
        m_pos = recordCount();
    }
    return status;
}

Status RecordDb::modify(const FieldValues &values)
{
    const std::vector<QVariant> *row = currentRow();
    if (!row)
        return Status::error(QStringLiteral("没有当前记录"));
    std::vector<std::pair<int, QVariant>> changes;
    for (const auto &[k, v] : values) {
        Result<QVariant> s = toStored(k, v);
        if (!s)
            return s.status();
        changes.emplace_back(k, *s);
    }
    if (changes.empty())
        return {};
    const qint64 id = m_rowids[m_pos - 1];
    Status status = withTransaction([&]() -> Status {
        for (auto &[k, v] : changes) {
            if (field(k).type != FieldType::Memo)
                continue;
            const QVariant oldId = (*row)[k - 1];
            if (!oldId.isNull()) {
                Statement &del = statement("DELETE FROM memo.memo WHERE id = ?");
                sqlite3_stmt *s = del.reset();
                sqlite3_bind_int64(s, 1, oldId.toLongLong());
                const int rc = sqlite3_step(s);
                sqlite3_reset(s);
                if (rc != SQLITE_DONE)
                    return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
            }
            if (v.isValid()) {
                Result<qint64> newId = insertMemo(v.toByteArray());
                if (!newId)
                    return newId.status();
                v = qlonglong(*newId);
            }
        }
        QByteArray sql = "UPDATE main.records SET ";
        for (size_t i = 0; i < changes.size(); ++i)
            sql += (i ? ", " : "") + columnName(changes[i].first) + " = ?";
        Statement &st = statement(sql + " WHERE id = ?");
        if (!st.stmt)
            return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
        sqlite3_stmt *s = st.reset();
        for (size_t i = 0; i < changes.size(); ++i)
            bindValue(s, int(i) + 1, changes[i].second);
        sqlite3_bind_int64(s, int(changes.size()) + 1, id);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE ? Status() : sqlError(QStringLiteral("无法写入 %1").arg(m_path));
    });
    if (status) {
        auto &cached = m_cache[m_pos - m_cacheStart];
        for (const auto &[k, v] : changes)
            cached[k - 1] = v;
    } else {
        m_cache.clear();
        m_cacheStart = 0;
    }
    return status;
}

Status RecordDb::appendMemo(int k, const QString &text)
{
    if (field(k).type != FieldType::Memo || k < 1 || k > fieldCount())
        return Status::error(QStringLiteral("第%1个字段不是备注字段").arg(k));
    const std::vector<QVariant> *row = currentRow();
    if (!row)
        return Status::error(QStringLiteral("没有当前记录"));
    Result<QVariant> stored = toStored(k, text);
    if (!stored)
        return stored.status();
    const QVariant oldId = (*row)[k - 1];
    if (oldId.isNull())
        return modify({{k, text}});
    Statement &st = statement("UPDATE memo.memo SET text = text || ? WHERE id = ?");
    if (!st.stmt)
        return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
    const QByteArray bytes = stored->toByteArray();
    sqlite3_stmt *s = st.reset();
    sqlite3_bind_blob(s, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, oldId.toLongLong());
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE || sqlite3_changes(m_db) != 1)
        return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
    return {};
}

Status RecordDb::removeCurrent()
{
    const std::vector<QVariant> *row = currentRow();
    if (!row)
        return Status::error(QStringLiteral("没有当前记录"));
    const qint64 id = m_rowids[m_pos - 1];
    std::vector<qint64> memoIds;
    for (int k = 1; k <= fieldCount(); ++k)
        if (field(k).type == FieldType::Memo && !(*row)[k - 1].isNull())
            memoIds.push_back((*row)[k - 1].toLongLong());
    Status status = withTransaction([&]() -> Status {
        for (qint64 memoId : memoIds) {
            Statement &del = statement("DELETE FROM memo.memo WHERE id = ?");
            sqlite3_stmt *s = del.reset();
            sqlite3_bind_int64(s, 1, memoId);
            const int rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE)
                return sqlError(QStringLiteral("无法删除记录"));
        }
        Statement &st = statement("DELETE FROM main.records WHERE id = ?");
        sqlite3_stmt *s = st.reset();
        sqlite3_bind_int64(s, 1, id);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE ? Status() : sqlError(QStringLiteral("无法删除记录"));
    });
    if (status) {
        m_rowids.erase(m_rowids.begin() + (m_pos - 1));
        m_cache.clear();
        m_cacheStart = 0;
        m_pos = std::min(m_pos, recordCount() + 1);
    }
    return status;
}

std::vector<int> RecordDb::qualifying(const RecordCondition &condition)
{
    std::vector<int> positions;
    positions.reserve(recordCount());
    const int saved = m_pos;
    for (int pos = 1; pos <= recordCount(); ++pos) {
        m_pos = pos;
        if (!condition || condition(*this))
            positions.push_back(pos);
    }
    m_pos = saved;
    return positions;
}

Result<QList<int>> RecordDb::resolveFields(const QStringList &fieldNames) const
{
    QList<int> numbers;
    if (fieldNames.isEmpty()) {
        for (int k = 1; k <= fieldCount(); ++k)
            numbers << k;
        return numbers;
    }
    for (const QString &name : fieldNames) {
        const int k = fieldNumber(name);
        if (k == 0)
            return Status::error(QStringLiteral("没有字段“%1”").arg(name));
        numbers << k;
    }
    return numbers;
}

// Copies the records at the given positions, with the given fields, from source
// into this database's records (appended), memo texts included.
Status RecordDb::insertFrom(const RecordDb &source, const std::vector<int> &positions,
                            const QList<int> &sourceFields)
{
    const int n = int(sourceFields.size());
    QByteArray sql = "INSERT INTO main.records(id";
    QByteArray params = "VALUES(?";
    for (int i = 1; i <= n; ++i) {
        sql += ", " + columnName(i);
        params += ", ?";
    }
    Statement &st = statement(sql + ") " + params + ")");
    if (!st.stmt)
        return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
    RecordDb &src = const_cast<RecordDb &>(source);
    const int saved = src.m_pos;
    qint64 nextId = m_rowids.empty() ? 1 : m_rowids.back() + 1;
    std::vector<qint64> added;
    added.reserve(positions.size());
    Status status;
    for (int pos : positions) {
        src.m_pos = pos;
        const std::vector<QVariant> *row = src.currentRow();
        if (!row) {
            status = src.sqlError(QStringLiteral("无法读取 %1").arg(src.m_path));
            break;
        }
        sqlite3_stmt *s = st.reset();
        sqlite3_bind_int64(s, 1, nextId);
        for (int i = 0; i < n; ++i) {
            const int k = sourceFields[i];
            QVariant v = k > 0 ? (*row)[k - 1] : QVariant();
            if (k > 0 && src.field(k).type == FieldType::Memo && !v.isNull()) {
                Result<qint64> id = insertMemo(gbk::encodeLossy(src.memoTextById(v.toLongLong())));
                if (!id) {
                    status = id.status();
                    break;
                }
                v = qlonglong(*id);
            }
            bindValue(s, i + 2, v);
        }
        if (!status)
            break;
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) {
            status = sqlError(QStringLiteral("无法写入 %1").arg(m_path));
            break;
        }
        added.push_back(nextId++);
    }
    src.m_pos = saved;
    if (status)
        m_rowids.insert(m_rowids.end(), added.begin(), added.end());
    return status;
}

Status RecordDb::writeSelection(const QString &mainPath, const QDateTime &created,
                                const std::vector<int> &positions, const QList<int> &fieldNos)
{
    if (QFileInfo(mainPath).absoluteFilePath() == QFileInfo(m_path).absoluteFilePath())
        return Status::error(QStringLiteral("不能复制到自身"));
    FieldList defs;
    for (int k : fieldNos)
        defs << field(k);
    if (Status s = create(mainPath, defs, created); !s)
        return s;
    Result<std::unique_ptr<RecordDb>> target = open(mainPath, ShareMode::Exclusive);
    if (!target)
        return target.status();
    return (*target)->withTransaction([&] { return (*target)->insertFrom(*this, positions, fieldNos); });
}

Status RecordDb::copyTo(const QString &mainPath, const QDateTime &created, const RecordCondition &condition,
                        const QStringList &fieldNames)
{
    Result<QList<int>> fieldNos = resolveFields(fieldNames);
    if (!fieldNos)
        return fieldNos.status();
    return writeSelection(mainPath, created, qualifying(condition), *fieldNos);
}

Status RecordDb::sortTo(const QString &mainPath, const QDateTime &created, const QString &sortField,
                        bool descending, const RecordCondition &condition, const QStringList &fieldNames,
                        const TextLess &textLess)
{
    Result<QList<int>> fieldNos = resolveFields(fieldNames);
    if (!fieldNos)
        return fieldNos.status();
    const int key = fieldNumber(sortField);
    if (key == 0)
        return Status::error(QStringLiteral("没有字段“%1”").arg(sortField));
    std::vector<int> positions = qualifying(condition);

    const FieldType type = field(key).type;
    const bool textual = type == FieldType::Text || type == FieldType::Memo || type == FieldType::Bytes;
    const int saved = m_pos;
    std::vector<QVariant> keys(recordCount() + 1);
    for (int pos : positions) {
        m_pos = pos;
        if (textual && !textLess) {
            const QVariant v = value(key);
            keys[pos] = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : gbk::encodeLossy(v.toString());
        } else {
            keys[pos] = value(key);
        }
    }
    m_pos = saved;
    auto less = [&](int a, int b) {
        const QVariant &x = keys[a];
        const QVariant &y = keys[b];
        if (textual)
            return textLess ? textLess(x.toString(), y.toString()) : x.toByteArray() < y.toByteArray();
        if (type == FieldType::DateTime)
            return x.toDateTime() < y.toDateTime();
        return x.toDouble() < y.toDouble();
    };
    if (descending)
        std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) { return less(b, a); });
    else
        std::stable_sort(positions.begin(), positions.end(), less);
    return writeSelection(mainPath, created, positions, *fieldNos);
}

Status RecordDb::appendFrom(const RecordDb &other)
{
    QList<int> sourceFields;
    for (const FieldDef &f : m_fields)
        sourceFields << other.fieldNumber(f.name);
    std::vector<int> positions(other.recordCount());
    for (int i = 0; i < other.recordCount(); ++i)
        positions[i] = i + 1;
    const size_t before = m_rowids.size();
    Status status = withTransaction([&] { return insertFrom(other, positions, sourceFields); });
    if (!status)
        m_rowids.resize(std::min(before, m_rowids.size()));
    return status;
}

Status RecordDb::replaceContentFrom(const RecordDb &other)
{
    QList<int> sourceFields;
    for (const FieldDef &f : m_fields)
        sourceFields << other.fieldNumber(f.name);
    std::vector<int> positions(other.recordCount());
    for (int i = 0; i < other.recordCount(); ++i)
        positions[i] = i + 1;
    const std::vector<qint64> oldRowids = m_rowids;
    Status status = withTransaction([&]() -> Status {
        if (Status s = exec("DELETE FROM main.records"); !s)
            return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
        if (Status s = exec("DELETE FROM memo.memo"); !s)
            return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
        m_rowids.clear();
        return insertFrom(other, positions, sourceFields);
    });
    m_cache.clear();
    m_cacheStart = 0;
    if (!status)
        m_rowids = oldRowids;
    m_pos = 1;
    return status;
}

// --- Pair replacement -------------------------------------------------------

namespace {

QString intentPath(const QString &toMain)
{
    return toMain + QStringLiteral(".swap");
}

} // namespace

Status replacePair(const QString &fromMain, const QString &toMain)
{
    const QFileInfo from(fromMain);
    const QFileInfo to(toMain);
    if (from.absolutePath() != to.absolutePath())
        return Status::error(QStringLiteral("替换文件必须在同一文件夹中"));
    {
        // Opening rolls back a hot journal and proves the pair is whole.
        Result<std::unique_ptr<RecordDb>> check = RecordDb::open(fromMain, ShareMode::Exclusive);
        if (!check)
            return check.status();
    }
    if (!syncFile(fromMain) || !syncFile(RecordDb::memoPathFor(fromMain)))
        return Status::error(QStringLiteral("无法写入磁盘: %1").arg(fromMain));
    const Result<QByteArray> name = gbk::encode(from.fileName());
    if (!name)
        return name.status();
    if (!writeFileDurably(intentPath(toMain), *name))
        return Status::error(QStringLiteral("无法写入磁盘: %1").arg(intentPath(toMain)));
    return finishPendingSwaps(toMain);
}

Status finishPendingSwaps(const QString &toMain)
{
    const QString intent = intentPath(toMain);
    QFile file(intent);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return Status::error(QStringLiteral("无法读取 %1").arg(intent));
    const QString fromName = gbk::decode(file.readAll());
    file.close();
    const QDir dir = QFileInfo(toMain).absoluteDir();
    const QString fromMain = dir.filePath(fromName);
    if (fromName.isEmpty() || fromName.contains(QLatin1Char('/')) || fromName.contains(QLatin1Char('\\')))
        return Status::error(QStringLiteral("文件已损坏: %1").arg(intent));

    // The old pair is being discarded: a journal of it must not touch the new one.
    const QString toMemo = RecordDb::memoPathFor(toMain);
    QFile::remove(toMain + QStringLiteral("-journal"));
    QFile::remove(toMemo + QStringLiteral("-journal"));
    const QString fromMemo = RecordDb::memoPathFor(fromMain);
    if (QFile::exists(fromMain) && !renameReplacing(fromMain, toMain))
        return Status::error(QStringLiteral("无法替换 %1").arg(toMain));
    if (QFile::exists(fromMemo) && !renameReplacing(fromMemo, toMemo))
        return Status::error(QStringLiteral("无法替换 %1").arg(toMemo));
    if (!syncDir(dir.path()) || !QFile::remove(intent) || !syncDir(dir.path()))
        return Status::error(QStringLiteral("无法写入磁盘: %1").arg(intent));
    return {};
}

} // namespace vendrel
