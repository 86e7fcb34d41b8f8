// The record database: checking values, adding, modifying, deleting, memo
// appends and transactions.
#include "storage/recorddb.h"

#include "common/gbk.h"
#include "common/money.h"
#include "common/textconv.h"
#include "storage/recordsql.h"

#include <QRandomGenerator>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vendrel {

namespace {

// Integers from integer values or integer texts; doubles are cut toward zero.
std::optional<qint64> toInteger(const QVariant &v)
{
    bool ok = false;
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float) {
        const qint64 n = v.toLongLong(&ok);
        if (ok)
            return n;
    }
    const double d = v.toDouble(&ok);
    // 2^63 is exact in double; every double below it fits.
    if (!ok || !std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(d);
}

} // namespace

// Random, so that households of different offices never share an id (a floppy
// brings another office's households in beside this office's journal); above
// 2^32, clear of the record ids that stand in for them in pairs from before ids.
// Drawn from a generator seeded once from the system's: asking the system for
// every id took a seventh of the time an import spends adding its records.
qint64 newHouseholdId()
{
    thread_local QRandomGenerator64 ids = QRandomGenerator64::securelySeeded();
    return qint64(ids.generate64() >> 3) | (qint64(1) << 32);
}

// The stored form of a value for field k. Memo fields give their GBK text, which
// the caller puts into the memo file. Nothing is cut or replaced: a value that
// does not fit its field is refused.
Result<QVariant> RecordDb::toStored(int k, const QVariant &v) const
{
    if (k < 1 || k > fieldCount())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("没有第%1个字段").arg(k));
    const FieldDef &f = m_fields[k - 1];
    if (!v.isValid())
        return QVariant();
    switch (f.type) {
    case FieldType::Int32:
    case FieldType::Int64: {
        const std::optional<qint64> n = toInteger(v);
        const bool fits = n && (f.type == FieldType::Int64
                                || (*n >= std::numeric_limits<qint32>::min() && *n <= std::numeric_limits<qint32>::max()));
        if (!fits)
            return Status::error(StatusCode::RefusedInput, QStringLiteral("“%1”的数值无效或超出范围").arg(f.name));
        return QVariant(qlonglong(*n));
    }
    case FieldType::Float: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(float(d)))
            return Status::error(StatusCode::RefusedInput, QStringLiteral("“%1”的数值无效或超出范围").arg(f.name));
        // What no read would take back as an amount is never written.
        if (!stored::plausibleAmount(double(float(d))))
            return Status::error(StatusCode::RefusedInput, QStringLiteral("“%1”的金额太大，一项金额最多%2元")
                                                               .arg(f.name, moneyText(Money::fromFen(Money::kMaxStorableFen))));
        return QVariant(double(float(d)));
    }
    case FieldType::DateTime: {
        const bool dateType = v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid() && !dateType)
            return Status::error(StatusCode::RefusedInput, QStringLiteral("“%1”的日期无效").arg(f.name));
        if (!dt.isValid())
            return QVariant(); // the empty date
        const qint64 key = stored::encodeDate(dt);
        if (!stored::plausibleDate(key))
            return Status::error(StatusCode::RefusedInput,
                                 QStringLiteral("“%1”的日期%2不在1900年至2199年之间").arg(f.name, dateText(dt)));
        return QVariant(qlonglong(key));
    }
    case FieldType::Text:
    case FieldType::Memo: {
        const Result<QByteArray> bytes = gbk::encode(v.toString());
        if (!bytes)
            return Status::error(StatusCode::RefusedInput, QStringLiteral("“%1”中有无法保存的字符").arg(f.name));
        if (f.type == FieldType::Text && bytes->size() > f.maxLength)
            return Status::error(StatusCode::RefusedInput, QStringLiteral("“%1”的内容过长(最多%2个字节，即%3个汉字)")
                                     .arg(f.name).arg(f.maxLength).arg(f.maxLength / 2));
        return QVariant(*bytes);
    }
    case FieldType::Bytes:
        return QVariant(v.toByteArray());
    }
    return QVariant();
}

// Runs one writing statement with the given stored values bound.
Status RecordDb::run(const QByteArray &sql, const std::vector<QVariant> &args)
{
    Statement *st = statement(sql);
    if (!st)
        return writeError();
    sqlite3_stmt *s = st->reset();
    for (size_t i = 0; i < args.size(); ++i)
        stored::bind(s, int(i) + 1, args[i]);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? Status() : writeError();
}

Result<qint64> RecordDb::insertMemo(const QByteArray &gbkText)
{
    if (Status s = run(m_checked ? "INSERT INTO memo.memo(text, chk) VALUES(?1, vendrel_check(?1))"
                                 : "INSERT INTO memo.memo(text) VALUES(?)",
                       {QVariant(gbkText)});
        !s)
        return s;
    return qint64(sqlite3_last_insert_rowid(m_db));
}

Status RecordDb::insertRecord(qint64 id, const Row &values)
{
    Statement *st = statement(m_insertSql);
    if (!st)
        return writeError();
    sqlite3_stmt *s = st->reset();
    sqlite3_bind_int64(s, 1, id);
    for (int k = 1; k <= fieldCount(); ++k)
        stored::bind(s, k + 1, values[k - 1]);
    if (m_checked)
        stored::bind(s, fieldCount() + 2, values[size_t(fieldCount())]);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? Status() : writeError();
}

// Runs work as one commit of its own, or as part of the caller's transaction. Work
// of several statements is undone to where it began when it fails inside a
// transaction, so each record operation lands whole or not at all.
Status RecordDb::writeStep(bool severalStatements, FunctionRef<Status()> work, Counting counting)
{
    if (!m_readStatus)
        return m_readStatus; // what is written may rest on a value that could not be read
    Status status;
    if (!m_inTransaction) {
        if (Status s = exec("BEGIN IMMEDIATE"); !s)
            return writeError();
        status = work();
        if (status && counting == Counting::Change)
            status = countChange();
        if (status && !exec("COMMIT"))
            status = writeError();
        if (!status)
            (void)exec("ROLLBACK"); // fails only when SQLite has already rolled back by itself
    } else {
        if (transactionLost())
            return lostTransaction();
        if (severalStatements && !exec("SAVEPOINT step"))
            return writeError();
        status = work();
        if (severalStatements && !((status || exec("ROLLBACK TO step")) && exec("RELEASE step"))) {
            // The step could not be undone alone: undo the whole transaction.
            rollback();
            m_inTransaction = true; // the caller still ends it; commit reports the loss
            return lostTransaction();
        }
        if (!status && transactionLost())
            resyncAfterRollback(); // SQLite gave up the whole transaction (disk full, I/O error)
    }
    if (!status)
        forgetCache();
    return status;
}

// Moves the change counter forward, inside the transaction of the change it counts.
Status RecordDb::countChange()
{
    return run("INSERT INTO main.meta(key, value) VALUES('changes', 1)"
               " ON CONFLICT(key) DO UPDATE SET value = value + 1", {});
}

// True when SQLite rolled the caller's transaction back by itself after an error.
bool RecordDb::transactionLost() const
{
    return m_inTransaction && sqlite3_get_autocommit(m_db);
}

Status RecordDb::lostTransaction() const
{
    return Status::error(StatusCode::Io, QStringLiteral("写入 %1 时出错，本次修改已全部撤销").arg(m_path));
}

void RecordDb::resyncAfterRollback()
{
    // A rollback may bring back records that reading in order never proved.
    m_recordsProved = false;
    m_provedThrough = 0;
    const int pos = m_pos;
    if (Status s = loadRowids(); !s)
        noteReadError(s);
    m_pos = std::clamp(pos, 1, recordCount() + 1);
}

Status RecordDb::add(const FieldValues &values)
{
    Row row(size_t(fieldCount()) + 2);
    row[size_t(fieldCount())] = qlonglong(newHouseholdId());
    for (const auto &[k, v] : values) {
        Result<QVariant> s = toStored(k, v);
        if (!s)
            return s.status();
        row[k - 1] = *s;
    }
    bool hasMemo = false;
    for (int k = 1; k <= fieldCount(); ++k)
        hasMemo = hasMemo || (m_fields[k - 1].type == FieldType::Memo && !row[k - 1].isNull());
    const qint64 id = m_rowids.empty() ? 1 : m_rowids.back() + 1;
    Status status = writeStep(hasMemo, [&]() -> Status {
        for (int k = 1; k <= fieldCount(); ++k) {
            if (m_fields[k - 1].type == FieldType::Memo && !row[k - 1].isNull()) {
                const Result<qint64> memoId = insertMemo(row[k - 1].toByteArray());
                if (!memoId)
                    return memoId.status();
                row[k - 1] = qlonglong(*memoId);
            }
        }
        return insertRecord(id, row);
    });
    if (status) {
        m_rowids.push_back(id);
        m_pos = recordCount();
    }
    return status;
}

// The prepared update of the given fields (ascending) of one record, made once
// per field set: a loop over many records rebuilds no SQL.
RecordDb::Statement *RecordDb::updateStatement(std::span<const FieldChange> changes, CheckForm form)
{
    const auto sameFields = [&](const std::vector<int> &fields) {
        return fields.size() == changes.size()
               && std::equal(fields.begin(), fields.end(), changes.begin(), [](int k, const auto &c) { return k == c.first; });
    };
    for (const auto &[key, st] : m_updates)
        if (key.second == form && sameFields(key.first))
            return st;
    QByteArray sql = "UPDATE main.records SET ";
    std::vector<int> fields;
    for (const auto &[k, v] : changes) {
        fields.push_back(k);
        sql += (fields.size() > 1 ? ", " : "") + stored::column(k) + " = ?" + QByteArray::number(fields.size());
    }
    const auto param = [](size_t i) { return "?" + QByteArray::number(i); };
    const size_t m = fields.size();
    switch (form) {
    case CheckForm::None:
        sql += " WHERE id = " + param(m + 1);
        break;
    case CheckForm::FromRow:
        // Made from the record as read (and proved) with the changes; the record
        // must still be the one read, which its stored check value tells.
        sql += ", chk = " + param(m + 1) + " WHERE id = " + param(m + 2) + " AND chk IS " + param(m + 3);
        break;
    case CheckForm::InStatement:
    case CheckForm::Proved: {
        // Made inside SQLite from the stored record, proved first unless the
        // handle has proved it already.
        QByteArray values = "hid";
        for (int k = 1; k <= fieldCount(); ++k) {
            const auto it = std::find(fields.begin(), fields.end(), k);
            values += ", " + (form == CheckForm::Proved && it != fields.end() ? param(size_t(it - fields.begin()) + 1)
                                                                               : stored::column(k));
        }
        if (form == CheckForm::Proved) {
            sql += ", chk = vendrel_check(" + values + ")";
        } else {
            QByteArray keys, replacements;
            for (size_t i = 0; i < m; ++i) {
                keys += ", " + QByteArray::number(fields[i]); // v0 is the household id
                replacements += ", " + param(i + 1);
            }
            sql += ", chk = vendrel_rechecked(chk, " + QByteArray::number(m) + keys + ", " + values + replacements + ")";
        }
        sql += " WHERE id = " + param(m + 1);
        break;
    }
    }
    Statement *st = statement(sql);
    if (st)
        m_updates.emplace_back(std::pair{std::move(fields), form}, st);
    return st;
}

Status RecordDb::modify(const FieldValues &values)
{
    if (atEnd())
        return Status::error(StatusCode::NotFound, QStringLiteral("没有当前记录"));
    // By field number; a field named twice takes the last value. Kept on the stack:
    // a loop over every record allocates nothing here.
    QVarLengthArray<FieldChange, 8> changes;
    for (const auto &[k, v] : values) {
        Result<QVariant> s = toStored(k, v);
        if (!s)
            return s.status();
        changes.emplace_back(k, std::move(*s));
    }
    if (changes.empty())
        return {};
    const auto byField = [](const auto &a, const auto &b) { return a.first < b.first; };
    if (!std::is_sorted(changes.begin(), changes.end(), byField)) // as callers mostly give them
        std::stable_sort(changes.begin(), changes.end(), byField);
    for (size_t i = changes.size() - 1; i > 0; --i)
        if (changes[i - 1].first == changes[i].first)
            changes.erase(changes.begin() + qsizetype(i - 1));
    // The record as it stands: its check value is made anew from it, and a new
    // memo text drops its old one.
    const bool memoChange = std::any_of(changes.begin(), changes.end(), [&](const auto &c) {
        return m_fields[c.first - 1].type == FieldType::Memo;
    });
    std::vector<qint64> oldMemos;
    // A record already read makes its new check value here; one not read yet has
    // it made inside SQLite, so a loop of changes need not read every record out.
    const Row *row = memoChange ? currentRow() : cachedRow(m_pos);
    if (memoChange) {
        if (!row)
            return m_readStatus ? readError() : m_readStatus;
        for (const auto &[k, v] : changes)
            if (m_fields[k - 1].type == FieldType::Memo && !(*row)[k - 1].isNull())
                oldMemos.push_back((*row)[k - 1].toLongLong());
    }
    const CheckForm form = !m_checked ? CheckForm::None
                           : row      ? CheckForm::FromRow
                           : recordsProved() ? CheckForm::Proved
                                      : CheckForm::InStatement;
    QByteArray newCheck;

    Status status = writeStep(memoChange, [&]() -> Status {
        for (auto &[k, v] : changes) {
            if (m_fields[k - 1].type == FieldType::Memo && !v.isNull()) {
                const Result<qint64> memoId = insertMemo(v.toByteArray());
                if (!memoId)
                    return memoId.status();
                v = qlonglong(*memoId);
            }
        }
        Statement *update = updateStatement(changes, form);
        if (!update)
            return writeError();
        sqlite3_stmt *s = update->reset();
        int index = 1;
        for (const auto &[k, v] : changes)
            stored::bind(s, index++, v);
        if (form == CheckForm::FromRow) {
            // Household id, then every field as it will be.
            newCheck = stored::checkValue(fieldCount() + 1, [&](int i) -> const QVariant & {
                if (i == 0)
                    return (*row)[size_t(fieldCount())];
                for (const auto &[k, v] : changes)
                    if (k == i)
                        return v;
                return (*row)[size_t(i - 1)];
            });
            stored::bind(s, index++, newCheck);
        }
        sqlite3_bind_int64(s, index++, m_rowids[m_pos - 1]);
        if (form == CheckForm::FromRow)
            stored::bind(s, index, (*row)[size_t(fieldCount()) + 1]);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if ((rc & 0xff) == SQLITE_CORRUPT && form == CheckForm::InStatement)
            return damageAt(m_pos);
        if (rc != SQLITE_DONE)
            return writeError();
        if (sqlite3_changes(m_db) != 1)
            return recordExists(m_rowids[m_pos - 1]) ? recordDamaged(m_pos, {})
                                                     : Status::error(StatusCode::NotFound,
                                                                     QStringLiteral("无法写入 %1: 记录已不存在").arg(m_path));
        for (qint64 memoId : oldMemos)
            if (Status s = run("DELETE FROM memo.memo WHERE id = ?", {qlonglong(memoId)}); !s)
                return s;
        return {};
    });
    if (status && m_cacheStart > 0 && m_pos >= m_cacheStart && m_pos < m_cacheStart + int(m_cache.size())) {
        Row &cached = m_cache[m_pos - m_cacheStart];
        for (const auto &[k, v] : changes)
            cached[k - 1] = v;
        if (form == CheckForm::FromRow)
            cached[size_t(fieldCount()) + 1] = newCheck;
    }
    return status;
}

Status RecordDb::appendMemo(int k, const QString &text)
{
    if (k < 1 || k > fieldCount() || m_fields[k - 1].type != FieldType::Memo)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("第%1个字段不是备注字段").arg(k));
    const Row *row = currentRow();
    if (!row)
        return Status::error(StatusCode::NotFound, QStringLiteral("没有当前记录"));
    const Result<QVariant> bytes = toStored(k, text);
    if (!bytes)
        return bytes.status();
    const QVariant memoId = (*row)[k - 1];
    if (memoId.isNull())
        return modify({{k, text}});
    return writeStep(false, [&]() -> Status {
        // || joins as text; the cast keeps the stored value a byte string.
        const QByteArray append =
            m_checked ? "UPDATE memo.memo SET text = CAST(text || ?1 AS BLOB), chk = vendrel_check(CAST(text || ?1 AS BLOB))"
                        " WHERE id = ?2 AND vendrel_check(text) IS chk"
                      : "UPDATE memo.memo SET text = CAST(text || ?1 AS BLOB) WHERE id = ?2";
        if (Status s = run(append, {*bytes, memoId}); !s)
            return s;
        if (sqlite3_changes(m_db) != 1)
            return Status::error(StatusCode::Damaged,
                                 QStringLiteral("无法写入 %1: 备注内容已丢失或与其校验值不符").arg(m_memoPath));
        return {};
    });
}

Status RecordDb::removeCurrent()
{
    const Row *row = currentRow();
    if (!row)
        return Status::error(StatusCode::NotFound, QStringLiteral("没有当前记录"));
    std::vector<qint64> memos;
    for (int k = 1; k <= fieldCount(); ++k)
        if (m_fields[k - 1].type == FieldType::Memo && !(*row)[k - 1].isNull())
            memos.push_back((*row)[k - 1].toLongLong());
    const qint64 id = m_rowids[m_pos - 1];
    Status status = writeStep(!memos.empty(), [&]() -> Status {
        if (Status s = run("DELETE FROM main.records WHERE id = ?", {qlonglong(id)}); !s)
            return s;
        for (qint64 memoId : memos)
            if (Status s = run("DELETE FROM memo.memo WHERE id = ?", {qlonglong(memoId)}); !s)
                return s;
        return {};
    });
    if (status) {
        m_rowids.erase(m_rowids.begin() + (m_pos - 1));
        if (m_pos <= m_provedThrough)
            --m_provedThrough;
        forgetCache();
        m_pos = std::min(m_pos, recordCount() + 1);
    }
    return status;
}

bool RecordDb::recordExists(qint64 id) const
{
    Statement *st = statement("SELECT 1 FROM main.records WHERE id = ?");
    if (!st)
        return false;
    sqlite3_stmt *s = st->reset();
    sqlite3_bind_int64(s, 1, id);
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_reset(s);
    return found;
}

Status RecordDb::setCreated(const QDateTime &created)
{
    if (!created.isValid())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("创建时间无效"));
    Status status = writeStep(false, [&] {
        return run("UPDATE main.meta SET value = ? WHERE key = 'created'", {qlonglong(stored::encodeDate(created))});
    }, Counting::NoChange);
    if (status)
        m_created = stored::decodeDate(stored::encodeDate(created));
    return status;
}

Status RecordDb::setOrigin(const RecordOrigin &origin)
{
    const auto upsert = [](const QByteArray &key) {
        return "INSERT INTO main.meta(key, value) VALUES('" + key + "', ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    };
    return writeStep(true, [&] {
        if (Status s = run(upsert("origin-pair"), {QVariant(origin.pair)}); !s)
            return s;
        return run(upsert("origin-record"), {QVariant(qlonglong(origin.record))});
    }, Counting::NoChange);
}

Status RecordDb::beginTransaction()
{
    if (m_inTransaction)
        return Status::error(StatusCode::Failed, QStringLiteral("事务已开始"));
    if (!m_readStatus)
        return m_readStatus;
    if (Status s = exec("BEGIN IMMEDIATE"); !s)
        return writeError();
    m_inTransaction = true;
    return {};
}

// A commit that fails rolls everything back: all of it lands or none of it does.
Status RecordDb::commit()
{
    if (!m_inTransaction)
        return Status::error(StatusCode::Failed, QStringLiteral("没有进行中的事务"));
    if (transactionLost()) {
        rollback();
        return lostTransaction();
    }
    if (!m_readStatus) {
        rollback();
        return Status::error(m_readStatus.code(), m_readStatus.message() + QStringLiteral("\n本次修改已全部撤销"));
    }
    if (Status s = countChange(); !s) {
        rollback();
        return s;
    }
    if (Status s = exec("COMMIT"); !s) {
        const Status error = sqlError(QStringLiteral("无法保存 %1").arg(m_path));
        rollback();
        return error;
    }
    m_inTransaction = false;
    return {};
}

void RecordDb::rollback()
{
    if (!m_inTransaction)
        return;
    (void)exec("ROLLBACK"); // fails only when SQLite has already rolled back by itself
    m_inTransaction = false;
    resyncAfterRollback();
}

RecordDb::Transaction::Transaction(RecordDb &db) : m_db(db)
{
    m_begun = db.beginTransaction();
    m_open = m_begun.isOk();
}

RecordDb::Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
}

Status RecordDb::Transaction::commit()
{
    if (!m_open)
        return m_begun.isOk() ? Status::error(StatusCode::Failed, QStringLiteral("事务已结束")) : m_begun;
    m_open = false;
    return m_db.commit();
}

RecordDb::BulkWork::BulkWork(RecordDb &db) : m_db(db)
{
    Statement *current = db.statement("PRAGMA main.cache_size");
    if (!current)
        return;
    sqlite3_stmt *s = current->reset();
    if (sqlite3_step(s) == SQLITE_ROW)
        m_cacheSize = QByteArray::number(sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
    // Negative: in KiB.
    const qint64 kib = std::clamp<qint64>(qint64(db.recordCount()) / 16, 2000, 65536);
    if (!m_cacheSize.isEmpty())
        (void)db.exec("PRAGMA main.cache_size = -" + QByteArray::number(kib));
}

RecordDb::BulkWork::~BulkWork()
{
    // A smaller cache frees the pages beyond it.
    if (!m_cacheSize.isEmpty())
        (void)m_db.exec("PRAGMA main.cache_size = " + m_cacheSize);
}

} // namespace vendrel
