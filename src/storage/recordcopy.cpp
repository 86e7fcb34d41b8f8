// The record database: copying and sorting into new pairs, appending the
// records of another database and replacing the whole content.
#include "storage/recorddb.h"

#include "storage/recordsql.h"

#include <QFileInfo>
#include <algorithm>
#include <numeric>

namespace vendrel {

namespace {

// positions ordered by their keys (keys[i] belongs to positions[i]); equal keys keep file order.
template <typename Key, typename Less>
std::vector<int> stableOrder(const std::vector<int> &positions, const std::vector<Key> &keys, bool descending,
                             const Less &less)
{
    std::vector<int> order(positions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? less(keys[b], keys[a]) : less(keys[a], keys[b]);
    });
    std::vector<int> sorted;
    sorted.reserve(order.size());
    for (int i : order)
        sorted.push_back(positions[i]);
    return sorted;
}

bool sameFile(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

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
            return Status::error(StatusCode::RefusedInput, QStringLiteral("没有字段“%1”").arg(name));
        numbers << k;
    }
    return numbers;
}

// Appends the records of source at the given positions, with ids from firstId on;
// sourceFields names, for each field of this database, the source field (or 0).
Status RecordDb::insertFrom(const RecordDb &source, const std::vector<int> &positions,
                            const QList<int> &sourceFields, qint64 firstId)
{
    QByteArray columns = "id";
    for (int sourceField : sourceFields)
        columns += ", " + (sourceField > 0 ? stored::column(sourceField) : QByteArray("NULL"));
    Statement *read = source.statement("SELECT " + columns + " FROM main.records WHERE id = ?");
    if (!read)
        return source.readError();
    Statement *insert = statement(m_insertSql);
    if (!insert)
        return writeError();
    qint64 id = firstId;
    for (int pos : positions) {
        sqlite3_stmt *r = read->reset();
        sqlite3_bind_int64(r, 1, source.m_rowids[pos - 1]);
        const int rc = sqlite3_step(r);
        Status status = rc == SQLITE_ROW ? Status() : rc == SQLITE_DONE ? source.damaged() : source.readError();
        sqlite3_stmt *w = insert->reset();
        sqlite3_bind_int64(w, 1, id++);
        for (int k = 1; status && k <= fieldCount(); ++k)
            status = bindCarried(w, k, source, sourceFields[k - 1], r, k);
        if (status && sqlite3_step(w) != SQLITE_DONE)
            status = writeError();
        sqlite3_reset(w);
        sqlite3_reset(r);
        if (!status)
            return status;
    }
    return {};
}

// Binds, for this database's field k, the value in column col of a record read
// from source's field sourceField (0: no such field, left empty). Values move as
// they are stored; memo texts are copied into this memo file. Where the two
// fields differ in type or length, the value goes through the same checks as
// any written value.
Status RecordDb::bindCarried(sqlite3_stmt *insert, int k, const RecordDb &source, int sourceField,
                             sqlite3_stmt *read, int col)
{
    const int index = k + 1; // after the id
    if (sourceField == 0 || sqlite3_column_type(read, col) == SQLITE_NULL) {
        sqlite3_bind_null(insert, index);
        return {};
    }
    const FieldDef &from = source.m_fields[sourceField - 1];
    const FieldDef &to = m_fields[k - 1];
    const bool same = from.type == to.type && (to.type != FieldType::Text || sqlite3_column_bytes(read, col) <= to.maxLength);
    if (same && to.type != FieldType::Memo) {
        sqlite3_bind_value(insert, index, sqlite3_column_value(read, col));
        return {};
    }
    QVariant value;
    if (same) {
        Result<QByteArray> text = source.memoBytes(sqlite3_column_int64(read, col));
        if (!text)
            return text.status();
        value = *text;
    } else {
        Result<QVariant> converted = toStored(k, source.valueOf(sourceField, stored::read(read, col)));
        if (!converted)
            return converted.status();
        value = *converted;
    }
    if (to.type == FieldType::Memo && !value.isNull()) {
        Result<qint64> memoId = insertMemo(value.toByteArray());
        if (!memoId)
            return memoId.status();
        value = qlonglong(*memoId);
    }
    stored::bind(insert, index, value);
    return {};
}

Status RecordDb::writeSelection(const QString &mainPath, const QDateTime &created,
                                const std::vector<int> &positions, const QList<int> &fieldNos)
{
    if (!m_readStatus)
        return m_readStatus; // the selection was made from values that could not all be read
    // Creating the target deletes its files first: never one of a pair in use.
    for (const QString &target : {mainPath, memoPathFor(mainPath)})
        if (sameFile(target, m_path) || isFileOfOpenPair(target))
            return Status::error(StatusCode::RefusedInput, QStringLiteral("不能复制到正在使用的文件: %1").arg(target));
    FieldList defs;
    for (int k : fieldNos)
        defs << field(k);
    if (Status s = create(mainPath, defs, created); !s)
        return s;
    // SQLite attaches no file inside a transaction: then the records go through a handle.
    return m_inTransaction ? copyThroughHandle(mainPath, positions, fieldNos)
                           : copyAttached(mainPath, positions, fieldNos);
}

// Fills the new pair at mainPath through a handle of its own, record by record.
Status RecordDb::copyThroughHandle(const QString &mainPath, const std::vector<int> &positions,
                                   const QList<int> &fieldNos)
{
    Result<std::unique_ptr<RecordDb>> target = open(mainPath, ShareMode::Exclusive);
    if (!target)
        return target.status();
    RecordDb &to = **target;
    return to.writeStep(true, [&] { return to.insertFrom(*this, positions, fieldNos, 1); });
}

// Fills the new pair at mainPath with the new pair attached to this connection, so
// the records move inside SQLite, in one commit. Memo texts keep their ids: each
// belongs to one field of one record.
Status RecordDb::copyAttached(const QString &mainPath, const std::vector<int> &positions, const QList<int> &fieldNos)
{
    Statement *attach = statement("ATTACH DATABASE ? AS target");
    Statement *attachMemo = statement("ATTACH DATABASE ? AS targetmemo");
    if (!attach || !attachMemo)
        return writeError();
    for (auto [st, path] : {std::pair{attach, mainPath}, std::pair{attachMemo, memoPathFor(mainPath)}}) {
        const QByteArray uri = stored::fileUri(path, false);
        sqlite3_stmt *s = st->reset();
        sqlite3_bind_text(s, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) {
            const Status error = sqlError(QStringLiteral("无法写入 %1").arg(path));
            detachAll({"target", "targetmemo"});
            return error;
        }
    }
    Status durable = setDurable("target", mainPath);
    if (durable)
        durable = setDurable("targetmemo", memoPathFor(mainPath));
    if (!durable) {
        detachAll({"target", "targetmemo"});
        return durable;
    }
    QByteArray columns, selected;
    QList<int> memoColumns;
    for (int i = 1; i <= fieldNos.size(); ++i) {
        columns += ", " + stored::column(i);
        selected += ", r." + stored::column(fieldNos[i - 1]);
        if (m_fields[fieldNos[i - 1] - 1].type == FieldType::Memo)
            memoColumns << i;
    }
    // The chosen ids go in as one JSON array: its n-th element (key n - 1) becomes
    // record n of the new pair. CROSS JOIN keeps the array as the outer loop, so
    // each record is found by its id and the new file is written front to back.
    QByteArray ids = "[";
    ids.reserve(qsizetype(positions.size()) * 8 + 2);
    for (int pos : positions) {
        if (ids.size() > 1)
            ids += ',';
        ids += QByteArray::number(m_rowids[pos - 1]);
    }
    ids += ']';
    Status status = writeStep(true, [&]() -> Status {
        Statement *copy = statement("INSERT INTO target.records(id" + columns + ") SELECT chosen.key + 1"
                                    + selected
                                    + " FROM json_each(?) AS chosen CROSS JOIN main.records AS r"
                                      " ON r.id = chosen.value");
        if (!copy)
            return writeError();
        sqlite3_stmt *s = copy->reset();
        sqlite3_bind_text(s, 1, ids.constData(), int(ids.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        // Every chosen id is a record of this file: a missing one means the copy is short.
        if (rc != SQLITE_DONE || sqlite3_changes64(m_db) != sqlite3_int64(positions.size()))
            return writeError();
        for (int i : memoColumns) {
            const QByteArray c = stored::column(i);
            // In memo order, so the new memo file is written front to back.
            if (Status s = run("INSERT INTO targetmemo.memo(id, text) SELECT id, text FROM memo.memo"
                               " WHERE id IN (SELECT " + c + " FROM target.records)", {});
                !s)
                return s;
        }
        return {};
    }, Counting::NoChange); // only the new pair is written
    detachAll({"target", "targetmemo"});
    return status;
}

// Detaches the named files; statements that name them go with them.
void RecordDb::detachAll(std::initializer_list<const char *> schemas)
{
    for (const char *schema : schemas) {
        for (auto it = m_statements.begin(); it != m_statements.end();)
            it = it->first.contains(schema) ? m_statements.erase(it) : std::next(it);
        // Fails only for a schema not attached, which is then already gone.
        (void)exec(QByteArray("DETACH DATABASE ") + schema);
    }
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
        return Status::error(StatusCode::RefusedInput, QStringLiteral("没有字段“%1”").arg(sortField));
    Result<std::vector<int>> sorted = sortedPositions(qualifying(condition), key, descending, textLess);
    if (!sorted)
        return sorted.status();
    return writeSelection(mainPath, created, *sorted, *fieldNos);
}

// The positions ordered by field key. Never-written fields sort as their empty value.
Result<std::vector<int>> RecordDb::sortedPositions(std::vector<int> positions, int key, bool descending,
                                                   const TextLess &textLess)
{
    const FieldType type = m_fields[key - 1].type;
    // Only the key column is read, in file order, for the positions (which ascend).
    Statement *st = statement("SELECT id, " + stored::column(key) + " FROM main.records ORDER BY id");
    if (!st)
        return readError();
    std::vector<QVariant> raws;
    raws.reserve(positions.size());
    sqlite3_stmt *s = st->reset();
    for (int pos : positions) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW && sqlite3_column_int64(s, 0) != m_rowids[pos - 1]) {
        }
        if (rc != SQLITE_ROW) {
            sqlite3_reset(s);
            return readError();
        }
        raws.push_back(stored::read(s, 1));
    }
    sqlite3_reset(s);
    auto keysOf = [&](auto keyOf) {
        std::vector<decltype(keyOf(QVariant()))> keys;
        keys.reserve(raws.size());
        for (const QVariant &raw : raws)
            keys.push_back(keyOf(raw));
        return keys;
    };
    switch (type) {
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::DateTime: {
        const qint64 empty = type == FieldType::DateTime ? stored::emptyDateKey() : 0;
        const auto keys = keysOf([&](const QVariant &raw) { return raw.isNull() ? empty : qint64(raw.toLongLong()); });
        return stableOrder(positions, keys, descending, std::less<>());
    }
    case FieldType::Float: {
        const auto keys = keysOf([](const QVariant &raw) { return raw.toDouble(); });
        return stableOrder(positions, keys, descending, std::less<>());
    }
    case FieldType::Text:
    case FieldType::Memo:
        if (textLess) {
            const auto keys = keysOf([&](const QVariant &raw) { return valueOf(key, raw).toString(); });
            return stableOrder(positions, keys, descending, textLess);
        }
        [[fallthrough]];
    case FieldType::Bytes: {
        // GBK byte order, which puts the common Chinese characters roughly in pinyin order.
        std::vector<QByteArray> keys;
        keys.reserve(raws.size());
        for (const QVariant &raw : raws) {
            if (type != FieldType::Memo || raw.isNull()) {
                keys.push_back(raw.toByteArray());
                continue;
            }
            Result<QByteArray> text = memoBytes(raw.toLongLong());
            if (!text)
                return text.status();
            keys.push_back(*text);
        }
        return stableOrder(positions, keys, descending, std::less<>());
    }
    }
    return positions;
}

Status RecordDb::appendFrom(const RecordDb &other)
{
    if (&other == this)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("不能把数据库追加到自身"));
    QList<int> sourceFields;
    for (const FieldDef &f : m_fields)
        sourceFields << other.fieldNumber(f.name);
    std::vector<int> positions(other.recordCount());
    std::iota(positions.begin(), positions.end(), 1);
    const qint64 firstId = m_rowids.empty() ? 1 : m_rowids.back() + 1;
    Status status = writeStep(true, [&] { return insertFrom(other, positions, sourceFields, firstId); });
    if (status)
        for (qint64 i = 0; i < qint64(positions.size()); ++i)
            m_rowids.push_back(firstId + i);
    return status;
}

Status RecordDb::replaceContentFrom(const RecordDb &other)
{
    if (&other == this)
        return {};
    if (std::optional<Status> attached = replaceAttached(other))
        return *attached;
    QList<int> sourceFields;
    for (const FieldDef &f : m_fields)
        sourceFields << other.fieldNumber(f.name);
    std::vector<int> positions(other.recordCount());
    std::iota(positions.begin(), positions.end(), 1);
    Status status = writeStep(true, [&]() -> Status {
        if (Status s = run("DELETE FROM main.records", {}); !s)
            return s;
        if (Status s = run("DELETE FROM memo.memo", {}); !s)
            return s;
        return insertFrom(other, positions, sourceFields, 1);
    });
    if (status) {
        m_rowids.resize(positions.size());
        std::iota(m_rowids.begin(), m_rowids.end(), qint64(1));
        forgetCache();
        m_pos = 1;
    }
    return status;
}

// The records and memo texts of a pair with the same layout move inside SQLite, in
// one commit; record ids are renumbered in file order, memo ids are kept.
std::optional<Status> RecordDb::replaceAttached(const RecordDb &other)
{
    if (m_inTransaction || other.m_inTransaction || other.m_fields.size() != m_fields.size())
        return std::nullopt;
    for (int i = 0; i < m_fields.size(); ++i)
        if (other.m_fields[i].name != m_fields[i].name || other.m_fields[i].type != m_fields[i].type
            || other.m_fields[i].maxLength > m_fields[i].maxLength)
            return std::nullopt;
    const auto detach = [this] { detachAll({"source", "sourcememo"}); };
    for (auto [schema, path] : {std::pair{"source", other.m_path}, std::pair{"sourcememo", memoPathFor(other.m_path)}}) {
        Statement *attach = statement(QByteArray("ATTACH DATABASE ? AS ") + schema);
        const QByteArray uri = stored::fileUri(path, false);
        int rc = SQLITE_ERROR;
        if (attach) {
            sqlite3_stmt *s = attach->reset();
            sqlite3_bind_text(s, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(s);
            sqlite3_reset(s);
        }
        if (rc != SQLITE_DONE) {
            detach();
            return std::nullopt;
        }
    }
    QByteArray columns;
    for (int k = 1; k <= fieldCount(); ++k)
        columns += ", " + stored::column(k);
    const qint64 count = other.recordCount();
    Status status = writeStep(true, [&]() -> Status {
        for (const QByteArray &sql :
             {QByteArray("DELETE FROM main.records"), QByteArray("DELETE FROM memo.memo"),
              "INSERT INTO main.records(id" + columns + ") SELECT row_number() OVER (ORDER BY id)" + columns
                  + " FROM source.records ORDER BY id",
              QByteArray("INSERT INTO memo.memo(id, text) SELECT id, text FROM sourcememo.memo ORDER BY id")})
            if (Status s = run(sql, {}); !s)
                return s;
        Statement *counted = statement("SELECT count(*) FROM main.records");
        if (!counted)
            return writeError();
        sqlite3_stmt *c = counted->reset();
        const bool whole = sqlite3_step(c) == SQLITE_ROW && sqlite3_column_int64(c, 0) == count;
        sqlite3_reset(c);
        return whole ? Status() : Status::error(StatusCode::Io, QStringLiteral("无法写入 %1: 记录数不符").arg(m_path));
    });
    detach();
    if (status) {
        m_rowids.resize(size_t(count));
        std::iota(m_rowids.begin(), m_rowids.end(), qint64(1));
        forgetCache();
        m_pos = 1;
    }
    return status;
}

} // namespace vendrel
