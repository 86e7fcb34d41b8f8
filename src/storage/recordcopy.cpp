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
            return Status::error(QStringLiteral("没有字段“%1”").arg(name));
        numbers << k;
    }
    return numbers;
}

// The stored value for this database's field k, taken from field sourceField of
// a record of source (0: no such field, left empty). Memo texts are copied into
// this memo file. Where the two fields differ in type or length, the value goes
// through the same checks as any written value.
Result<QVariant> RecordDb::carried(const RecordDb &source, const Row &row, int sourceField, int k)
{
    if (sourceField == 0 || row[sourceField - 1].isNull())
        return QVariant();
    const QVariant &raw = row[sourceField - 1];
    const FieldDef &from = source.m_fields[sourceField - 1];
    const FieldDef &to = m_fields[k - 1];
    const bool fits = from.type == to.type && (to.type != FieldType::Text || raw.toByteArray().size() <= to.maxLength);
    if (fits && to.type != FieldType::Memo)
        return raw;
    QVariant value;
    if (fits) {
        Result<QByteArray> text = source.memoBytes(raw.toLongLong());
        if (!text)
            return text.status();
        value = *text;
    } else {
        Result<QVariant> converted = toStored(k, source.valueOf(sourceField, raw));
        if (!converted)
            return converted.status();
        value = *converted;
    }
    if (to.type != FieldType::Memo)
        return value;
    Result<qint64> memoId = insertMemo(value.toByteArray());
    if (!memoId)
        return memoId.status();
    return QVariant(qlonglong(*memoId));
}

// Appends the records of source at the given positions with ids from firstId on;
// sourceFields names, for each field of this database, the source field (or 0).
Status RecordDb::insertFrom(const RecordDb &source, const std::vector<int> &positions,
                            const QList<int> &sourceFields, qint64 firstId)
{
    Row values(fieldCount());
    qint64 id = firstId;
    for (int pos : positions) {
        const Row *row = source.rowAt(pos);
        if (!row)
            return source.readError();
        for (int k = 1; k <= fieldCount(); ++k) {
            Result<QVariant> v = carried(source, *row, sourceFields[k - 1], k);
            if (!v)
                return v.status();
            values[k - 1] = std::move(*v);
        }
        if (Status s = insertRecord(id++, values); !s)
            return s;
    }
    return {};
}

Status RecordDb::writeSelection(const QString &mainPath, const QDateTime &created,
                                const std::vector<int> &positions, const QList<int> &fieldNos)
{
    if (sameFile(mainPath, m_path))
        return Status::error(QStringLiteral("不能复制到自身: %1").arg(mainPath));
    FieldList defs;
    for (int k : fieldNos)
        defs << field(k);
    if (Status s = create(mainPath, defs, created); !s)
        return s;
    Result<std::unique_ptr<RecordDb>> target = open(mainPath, ShareMode::Exclusive);
    if (!target)
        return target.status();
    RecordDb &to = **target;
    return to.writeStep(true, [&] { return to.insertFrom(*this, positions, fieldNos, 1); });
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
    std::vector<QVariant> raws;
    raws.reserve(positions.size());
    for (int pos : positions) {
        const Row *row = rowAt(pos);
        if (!row)
            return readError();
        raws.push_back((*row)[key - 1]);
    }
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
        return Status::error(QStringLiteral("不能把数据库追加到自身"));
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

} // namespace vendrel
