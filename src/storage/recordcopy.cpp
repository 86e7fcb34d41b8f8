// The record database: copying and sorting into new pairs, appending the
// records of another database and replacing the whole content.
#include "storage/recorddb.h"

#include "common/gbk.h"
#include "storage/idset.h"
#include "storage/feetables.h"
#include "storage/journal.h"
#include "storage/recordsql.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace vendrel {

namespace {

// Whether the fields copied include every memo field of db.
bool takesEveryMemoField(const RecordDb &db, const QList<int> &fieldNos)
{
    for (int k = 1; k <= db.fieldCount(); ++k)
        if (db.field(k).type == FieldType::Memo && !fieldNos.contains(k))
            return false;
    return true;
}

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

// The memo ids a copy of the whole memo file has copied, for the records' copy to
// prove that every record finds its text at the cost of one look-up in a set: two
// SQL functions on the connection while this lives. memo_noted(id) notes an id
// (they come in id order) and gives it back; memo_copied(id) gives back null or a
// noted id and fails the statement on any other.
class CopiedMemos {
public:
    explicit CopiedMemos(sqlite3 *db) : m_db(db)
    {
        m_registered = define("memo_noted", &CopiedMemos::note) && define("memo_copied", &CopiedMemos::check);
    }
    // Every statement naming the functions must be finalized first.
    ~CopiedMemos()
    {
        for (const char *name : {"memo_noted", "memo_copied"})
            sqlite3_create_function_v2(m_db, name, 1, kFlags, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    CopiedMemos(const CopiedMemos &) = delete;
    CopiedMemos &operator=(const CopiedMemos &) = delete;

    bool registered() const { return m_registered; }
    // Whether a record named a memo text that was not copied.
    bool missing() const { return m_missing; }

private:
    // Not for the schema of a file: only statements the program writes call them.
    static constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
    using Function = void (*)(sqlite3_context *, int, sqlite3_value **);

    bool define(const char *name, Function function)
    {
        return sqlite3_create_function_v2(m_db, name, 1, kFlags, this, function, nullptr, nullptr, nullptr)
               == SQLITE_OK;
    }
    static void note(sqlite3_context *context, int, sqlite3_value **argv)
    {
        auto *self = static_cast<CopiedMemos *>(sqlite3_user_data(context));
        if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER || !self->m_ids.add(sqlite3_value_int64(argv[0]))) {
            sqlite3_result_error(context, "memo ids out of order", -1);
            return;
        }
        sqlite3_result_value(context, argv[0]);
    }
    static void check(sqlite3_context *context, int, sqlite3_value **argv)
    {
        auto *self = static_cast<CopiedMemos *>(sqlite3_user_data(context));
        const int type = sqlite3_value_type(argv[0]);
        if (type == SQLITE_NULL || (type == SQLITE_INTEGER && self->m_ids.contains(sqlite3_value_int64(argv[0])))) {
            sqlite3_result_value(context, argv[0]);
            return;
        }
        self->m_missing = true;
        sqlite3_result_error(context, "memo text missing", -1);
    }

    sqlite3 *m_db;
    IdSet m_ids;
    bool m_registered = false;
    bool m_missing = false;
};

// Reports how far the statements on a connection have come while it lives, and
// lets a cancel interrupt the running one (which then fails with SQLITE_INTERRUPT
// and rolls back). Work is counted in rows: each step of a full scan and, in a
// statement that sorts, each row it then inserts with the next record id, so that
// a sorted copy counts every record once as SQLite reads it and once as it writes
// it after the sort, and an unsorted copy counts each row once.
class StatementProgress {
public:
    StatementProgress(sqlite3 *db, const Progress &progress, qint64 total)
        : m_db(db), m_progress(progress), m_total(std::max<qint64>(total, 1))
    {
        m_goingOn = report(0);
        if (m_goingOn)
            sqlite3_progress_handler(m_db, kOpsPerCall, &StatementProgress::handle, this);
    }
    ~StatementProgress() { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); }
    StatementProgress(const StatementProgress &) = delete;
    StatementProgress &operator=(const StatementProgress &) = delete;

    bool cancelled() const { return !m_goingOn; }
    // The work is done: the last report, which may still cancel.
    bool finish()
    {
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        return m_goingOn && (m_goingOn = report(m_total));
    }

private:
    // A call every fifth of a millisecond or so: the window answers at once, and
    // the calls cost nothing measurable.
    static constexpr int kOpsPerCall = 10000;

    static int handle(void *self) { return static_cast<StatementProgress *>(self)->step() ? 0 : 1; }

    bool step()
    {
        if (!m_goingOn)
            return true; // interrupted once: what runs next is the rollback
        sqlite3_stmt *running = nullptr;
        qint64 scanned = 0;
        bool sorted = false;
        for (sqlite3_stmt *s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s)) {
            if (sqlite3_stmt_busy(s)) {
                running = s;
                scanned += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
                sorted = sorted || sqlite3_stmt_status(s, SQLITE_STMTSTATUS_SORT, 0) > 0;
            }
        }
        if (running != m_running) {
            m_base += m_current;
            m_current = 0;
            m_running = running;
            sqlite3_set_last_insert_rowid(m_db, 0); // the next insert's id counts its rows
        }
        const qint64 written = sorted ? std::max<qint64>(0, sqlite3_last_insert_rowid(m_db)) : 0;
        m_current = std::max(m_current, scanned + written);
        m_goingOn = report(std::min(m_base + m_current, m_total - 1));
        return m_goingOn;
    }

    bool report(qint64 done) const
    {
        // Short of the end in whole steps of 64, as work counting row by row hands
        // on every 64th.
        const int total = int(std::min<qint64>(m_total, std::numeric_limits<int>::max()));
        if (done >= m_total)
            return m_progress(total, total);
        const int shown = int(double(done) * total / double(m_total));
        return m_progress(shown - shown % 64, total);
    }

    sqlite3 *m_db;
    const Progress &m_progress;
    qint64 m_total;
    qint64 m_base = 0;    // rows of the statements before the running one
    qint64 m_current = 0; // rows of the running one
    sqlite3_stmt *m_running = nullptr;
    bool m_goingOn = true;
};

// Runs one statement of a copy that is prepared for it alone; the SQLite result code.
int runOnce(sqlite3 *db, const QByteArray &sql, const std::function<void(sqlite3_stmt *)> &bind = {})
{
    sqlite3_stmt *s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr);
    if (rc == SQLITE_OK) {
        if (bind)
            bind(s);
        rc = sqlite3_step(s);
    }
    sqlite3_finalize(s);
    return rc;
}

} // namespace

std::vector<int> RecordDb::qualifying(const RecordCondition &condition)
{
    if (!condition)
        return allPositions();
    std::vector<int> positions;
    const int saved = m_pos;
    QList<int> every;
    for (int k = 1; k <= fieldCount(); ++k)
        every << k;
    // SQLite decodes a column only when it is asked for: listing every field
    // costs nothing for the fields the condition does not read. A record that
    // cannot be read is kept in readStatus(), which fails the copy.
    (void)scan(every, [&](const ScanRow &row) {
        m_pos = row.recNo();
        m_conditionRow = &row;
        const bool chosen = condition(*this);
        m_conditionRow = nullptr;
        if (chosen)
            positions.push_back(m_pos);
        return true;
    });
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

// The chosen records as SQL over main.records AS r, in the order a copy writes
// them (bind() gives the statement its parameters). Every record in file order
// needs no list. Records in file order are read over their range of ids, marked
// in a mask unless they are a run; the others go in as one JSON array, its n-th
// element (key n - 1) taking place n. SQLite orders the records itself on
// sqlOrder (an expression of r) when given, with the record id breaking ties so
// that equal keys keep file order.
RecordDb::Chosen RecordDb::chosen(const std::vector<int> &positions, const QByteArray &sqlOrder) const
{
    Chosen c;
    c.count = qint64(positions.size());
    const bool sorted = std::is_sorted(positions.begin(), positions.end());
    const bool all = positions.size() == m_rowids.size() && sorted;
    if (all) {
        c.from = "main.records AS r";
    } else if (sorted && !positions.empty()) {
        // Read front to back over the range: every record of a run of neighbours
        // (every household after the system record, say), or those the mask marks
        // where at least one in eight is chosen. Sparser choices find each record
        // by its id.
        const qint64 low = m_rowids[positions.front() - 1];
        const qint64 high = m_rowids[positions.back() - 1];
        const size_t span = size_t(high - low + 1);
        if (span <= positions.size() * 8) {
            c.low = low;
            c.high = high;
            c.mask = span > positions.size();
            c.from = c.mask ? "(SELECT * FROM main.records WHERE id BETWEEN ?2 AND ?3"
                              " AND substr(?1, id - ?2 + 1, 1) = x'01') AS r"
                            : "(SELECT * FROM main.records WHERE id BETWEEN ?2 AND ?3) AS r";
            if (c.mask) {
                c.ids = QByteArray(qsizetype(span), '\0');
                for (int pos : positions)
                    c.ids[qsizetype(m_rowids[pos - 1] - low)] = '\1';
            }
        }
    }
    if (!all && c.from.isEmpty()) {
        // CROSS JOIN keeps the array as the outer loop, so each record is found by its id.
        c.from = "json_each(?1) AS chosen CROSS JOIN main.records AS r ON r.id = chosen.value";
        c.ids = "[";
        c.ids.reserve(qsizetype(positions.size()) * 8 + 2);
        for (int pos : positions) {
            if (c.ids.size() > 1)
                c.ids += ',';
            c.ids += QByteArray::number(m_rowids[pos - 1]);
        }
        c.ids += ']';
    }
    c.order = !sqlOrder.isEmpty() ? sqlOrder + ", r.id" : c.from.startsWith("json_each") ? QByteArray("chosen.key") : QByteArray("r.id");
    return c;
}

void RecordDb::Chosen::bind(sqlite3_stmt *s) const
{
    if (mask)
        sqlite3_bind_blob(s, 1, ids.constData(), int(ids.size()), SQLITE_STATIC);
    else if (!ids.isEmpty())
        sqlite3_bind_text(s, 1, ids.constData(), int(ids.size()), SQLITE_STATIC);
    if (high > 0) {
        sqlite3_bind_int64(s, 2, low);
        sqlite3_bind_int64(s, 3, high);
    }
}

// Appends the chosen records of source, read with one query, with ids from
// firstId on; sourceFields names, for each field of this database, the source
// field (or 0). Memo texts come along in the same query.
Status RecordDb::insertFrom(const RecordDb &source, const Chosen &chosen, const QList<int> &sourceFields,
                            qint64 firstId, Households households)
{
    QByteArray columns, memoTexts, joins; // the memo texts come after a column for every field
    std::vector<int> memoColumns(size_t(fieldCount()) + 1, -1); // by field k: the column of its memo text
    int next = fieldCount();
    for (int k = 1; k <= fieldCount(); ++k) {
        const int from = sourceFields[k - 1];
        columns += (k > 1 ? ", " : "") + (from > 0 ? "r." + stored::column(from) : QByteArray("NULL"));
        if (from > 0 && source.m_fields[from - 1].type == FieldType::Memo && m_fields[k - 1].type == FieldType::Memo) {
            const QByteArray alias = "m" + QByteArray::number(k);
            joins += " LEFT JOIN memo.memo AS " + alias + " ON " + alias + ".id = r." + stored::column(from);
            memoTexts += ", " + alias + ".text";
            memoColumns[k] = next++;
        }
    }
    // Then the household id and whether the record matches its check value.
    const int hidColumn = next;
    Statement *read = source.statement("SELECT " + columns + memoTexts + ", " + source.householdSql("r.") + ", "
                                       + source.readCheckSql("r.") + ", r.id FROM " + chosen.from + joins + " ORDER BY "
                                       + chosen.order);
    if (!read)
        return source.readError();
    Statement *insert = statement(m_insertSql);
    if (!insert)
        return writeError();
    sqlite3_stmt *r = read->reset();
    chosen.bind(r);
    qint64 id = firstId;
    Status status;
    int rc = SQLITE_DONE;
    while (status && (rc = sqlite3_step(r)) == SQLITE_ROW) {
        if (sqlite3_column_int(r, hidColumn + 1) != 1) {
            status = source.damageAt(source.positionOfId(sqlite3_column_int64(r, hidColumn + 2)));
            break;
        }
        sqlite3_stmt *w = insert->reset();
        sqlite3_bind_int64(w, 1, id++);
        for (int k = 1; status && k <= fieldCount(); ++k)
            status = bindCarried(w, k, source, sourceFields[k - 1], r, k - 1, memoColumns[k]);
        if (m_checked)
            sqlite3_bind_int64(w, fieldCount() + 2,
                               households == Households::Carried ? sqlite3_column_int64(r, hidColumn) : newHouseholdId());
        if (status && sqlite3_step(w) != SQLITE_DONE)
            status = writeError();
        sqlite3_reset(w);
    }
    sqlite3_reset(r);
    sqlite3_clear_bindings(r);
    if (!status)
        return status;
    if (rc != SQLITE_DONE)
        return source.readError();
    // Every chosen id is a record of source: a missing one means the copy is short.
    return id - firstId == chosen.count ? Status() : source.damaged();
}

// Binds, for this database's field k, the value in column col of a record read
// from source's field sourceField (0: no such field, left empty); memoCol is the
// column holding its memo text when both fields are memo fields. Values move as
// they are stored; memo texts are copied into this memo file. Where the two
// fields differ in type or length, the value goes through the same checks as
// any written value.
Status RecordDb::bindCarried(sqlite3_stmt *insert, int k, const RecordDb &source, int sourceField,
                             sqlite3_stmt *read, int col, int memoCol)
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
        if (sqlite3_column_type(read, memoCol) == SQLITE_NULL)
            return source.damaged(source.m_memoPath); // a memo text that is referenced but missing
        value = stored::read(read, memoCol).toByteArray();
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

Status RecordDb::writeSelection(const QString &mainPath, const QDateTime &created, const Chosen &chosen,
                                const QList<int> &fieldNos)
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
    return m_inTransaction ? copyThroughHandle(mainPath, chosen, fieldNos) : copyAttached(mainPath, chosen, fieldNos);
}

// Fills the new pair at mainPath through a handle of its own, reading the chosen
// records with one query on this connection (which sees the open transaction).
Status RecordDb::copyThroughHandle(const QString &mainPath, const Chosen &chosen, const QList<int> &fieldNos)
{
    // Just written by create(): the header checks suffice.
    Result<std::unique_ptr<RecordDb>> target = open(mainPath, ShareMode::Exclusive, OpenCheck::Header);
    if (!target)
        return target.status();
    RecordDb &to = **target;
    return to.writeStep(true, [&] { return to.insertFrom(*this, chosen, fieldNos, 1, Households::Carried); });
}

// Attaches the pair at mainPath under the two schema names; false (and nothing
// attached) when SQLite cannot, which it never can inside a transaction.
bool RecordDb::attachPair(const QString &mainPath, const char *schema, const char *memoSchema)
{
    for (auto [name, path] : {std::pair{schema, mainPath}, std::pair{memoSchema, memoPathFor(mainPath)}}) {
        Statement *attach = statement(QByteArray("ATTACH DATABASE ? AS ") + name);
        const QByteArray uri = stored::fileUri(path, false);
        int rc = SQLITE_ERROR;
        if (attach) {
            sqlite3_stmt *s = attach->reset();
            sqlite3_bind_text(s, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(s);
            sqlite3_reset(s);
        }
        if (rc != SQLITE_DONE) {
            detachAll({schema, memoSchema});
            return false;
        }
    }
    return true;
}

// Fills the new pair at mainPath with the new pair attached to this connection, so
// the records move inside SQLite, in one commit. Memo texts keep their ids: each
// belongs to one field of one record. A copy of every record with every memo field
// copies the memo file whole, in id order, front to back, instead of picking the
// texts out; the records' copy then proves that each finds its text.
Status RecordDb::copyAttached(const QString &mainPath, const Chosen &chosen, const QList<int> &fieldNos)
{
    if (!attachPair(mainPath, "target", "targetmemo"))
        return sqlError(QStringLiteral("无法写入 %1").arg(mainPath));
    Status durable = setDurable("target", mainPath);
    if (durable)
        durable = setDurable("targetmemo", memoPathFor(mainPath));
    if (!durable) {
        detachAll({"target", "targetmemo"});
        return durable;
    }
    const bool wholeMemo = chosen.count == recordCount() && takesEveryMemoField(*this, fieldNos);
    QByteArray columns, selected;
    QList<int> memoColumns;
    for (int i = 1; i <= fieldNos.size(); ++i) {
        const QByteArray c = "r." + stored::column(fieldNos[i - 1]);
        const bool memo = m_fields[fieldNos[i - 1] - 1].type == FieldType::Memo;
        columns += ", " + stored::column(i);
        selected += ", " + (memo && wholeMemo ? "memo_copied(" + c + ")" : c);
        if (memo)
            memoColumns << i;
    }
    // The copy carries the household ids and gets check values over its own
    // fields; a record that does not match its own stops the copy.
    // A copy of every field in order keeps each record's check value once it is proved.
    const QByteArray hid = householdSql("r.");
    bool everyField = m_checked && fieldNos.size() == fieldCount();
    for (int i = 0; everyField && i < fieldNos.size(); ++i)
        everyField = fieldNos[i] == i + 1;
    columns += ", hid, chk";
    selected += ", " + hid + ", "
                + (everyField ? (recordsProved() ? QByteArray("r.chk") : verifiedSql("r.")) : "vendrel_check(" + hid + selected + ")");
    const QByteArray verified =
        m_checked && !everyField && !recordsProved() ? " WHERE " + verifiedSql("r.") + " IS NOT NULL" : QByteArray();
    Status status = writeStep(true, [&]() -> Status {
        std::optional<CopiedMemos> copied;
        if (wholeMemo) {
            copied.emplace(m_db);
            if (!copied->registered()
                || runOnce(m_db, "INSERT INTO targetmemo.memo(id, text, chk) SELECT memo_noted(id), text, "
                                     + memoCheckSql() + " FROM memo.memo ORDER BY id")
                       != SQLITE_DONE)
                return writeError();
        }
        // The new table is empty: SQLite numbers the records 1, 2, ... as they come,
        // in the order, so the new file is written front to back.
        const int rc = runOnce(m_db, "INSERT INTO target.records(" + columns.mid(2) + ") SELECT " + selected.mid(2)
                                         + " FROM " + chosen.from + verified + " ORDER BY " + chosen.order,
                               [&](sqlite3_stmt *s) { chosen.bind(s); });
        if (copied && copied->missing())
            return damaged(m_memoPath); // a memo text that is referenced but missing
        if ((rc & 0xff) == SQLITE_CORRUPT)
            return damageFound();
        // Every chosen id is a record of this file: a missing one means the copy is short.
        if (rc != SQLITE_DONE || sqlite3_changes64(m_db) != chosen.count)
            return writeError();
        if (wholeMemo)
            return {};
        for (int i : memoColumns)
            if (Status s = copyMemoTexts("targetmemo", "memo", "target.records", stored::column(i), 0, *this); !s)
                return s;
        return {};
    }, Counting::NoChange); // only the new pair is written
    detachAll({"target", "targetmemo"});
    return status;
}

// Copies into toMemo the memo texts of fromMemo that column of records names,
// in memo order (so the file is written front to back), with ids moved up by
// offset. Each must be there: a missing one is a damaged memo file.
Status RecordDb::copyMemoTexts(const char *toMemo, const char *fromMemo, const QByteArray &records,
                               const QByteArray &column, qint64 offset, const RecordDb &from)
{
    const QString &fromFile = from.m_memoPath;
    const QByteArray wanted = " FROM " + QByteArray(fromMemo) + ".memo WHERE id IN (SELECT " + column + " FROM "
                              + records + ")";
    const QByteArray into = "INSERT INTO " + QByteArray(toMemo) + (m_checked ? ".memo(id, text, chk)" : ".memo(id, text)");
    if (Status s = run(into + " SELECT id + ?, text" + (m_checked ? ", " + from.memoCheckSql() : QByteArray()) + wanted
                           + " ORDER BY id",
                       {qlonglong(offset)});
        !s)
        return s.code() == StatusCode::Damaged ? Status::error(StatusCode::Damaged,
                                                               QStringLiteral("无法读取 %1: 有备注内容与其校验值不符，文件已损坏")
                                                                   .arg(fromFile))
                                               : s;
    const qint64 copied = sqlite3_changes64(m_db);
    Statement *referenced = statement("SELECT count(*) FROM " + records + " WHERE " + column + " IS NOT NULL");
    if (!referenced)
        return writeError();
    sqlite3_stmt *c = referenced->reset();
    const bool whole = sqlite3_step(c) == SQLITE_ROW && sqlite3_column_int64(c, 0) == copied;
    sqlite3_reset(c);
    return whole ? Status() : damaged(fromFile);
}

// Detaches the named files; statements that name them go with them.
void RecordDb::detachAll(std::initializer_list<const char *> schemas)
{
    m_updates.clear(); // made again on first use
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
    return copyPositionsTo(mainPath, created, qualifying(condition), fieldNames);
}

Status RecordDb::copyPositionsTo(const QString &mainPath, const QDateTime &created, const std::vector<int> &positions,
                                 const QStringList &fieldNames)
{
    Result<QList<int>> fieldNos = resolveFields(fieldNames);
    if (!fieldNos)
        return fieldNos.status();
    return writeSelection(mainPath, created, chosen(positions), *fieldNos);
}

Status RecordDb::sortTo(const QString &mainPath, const QDateTime &created, const QString &sortField,
                        bool descending, const RecordCondition &condition, const QStringList &fieldNames,
                        const TextLess &textLess)
{
    return sortPositionsTo(mainPath, created, sortField, descending, qualifying(condition), fieldNames, textLess);
}

Status RecordDb::sortPositionsTo(const QString &mainPath, const QDateTime &created, const QString &sortField,
                                 bool descending, const std::vector<int> &positions, const QStringList &fieldNames,
                                 const TextLess &textLess)
{
    Result<QList<int>> fieldNos = resolveFields(fieldNames);
    if (!fieldNos)
        return fieldNos.status();
    const int key = fieldNumber(sortField);
    if (key == 0)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("没有字段“%1”").arg(sortField));
    const QByteArray order = sqlOrder(key, descending, bool(textLess));
    if (!order.isEmpty())
        return writeSelection(mainPath, created, chosen(positions, order), *fieldNos);
    Result<std::vector<int>> sorted = sortedPositions(positions, key, descending, textLess);
    if (!sorted)
        return sorted.status();
    return writeSelection(mainPath, created, chosen(*sorted), *fieldNos);
}

Status RecordDb::writeSortedTwin(const QString &mainPath, const QString &sortField, const Progress &progress)
{
    std::optional<StatementProgress> counted;
    if (progress) {
        // The rows a copy of the whole pair counts: the memo texts (up to the last
        // id), then every record twice.
        Statement *last = statement("SELECT ifnull(max(id), 0) FROM memo.memo");
        if (!last)
            return readError(m_memoPath);
        sqlite3_stmt *s = last->reset();
        const qint64 memoTexts = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_reset(s);
        counted.emplace(m_db, progress, memoTexts + 2 * recordCount());
        if (counted->cancelled())
            return cancelledByOperator();
    }
    Status status = sortTo(mainPath, created(), sortField);
    if (status)
        status = copyJournalTo(*this, mainPath);
    if (status)
        status = copyFeeTablesTo(*this, mainPath);
    if (status)
        status = carryPairTo(mainPath);
    if (counted && (counted->cancelled() || (status && !counted->finish())))
        return cancelledByOperator();
    return status;
}

// Gives the pair at mainPath, a copy of this one's records, this pair's meta data
// (identity, creation time, origin) with the change count one up, and the field
// indexes this pair has, in one commit.
Status RecordDb::carryPairTo(const QString &mainPath)
{
    QByteArray script = "BEGIN IMMEDIATE;"
                        "DELETE FROM target.meta; INSERT INTO target.meta(key, value) SELECT key, value FROM main.meta;"
                        "INSERT INTO target.meta(key, value) VALUES('changes', 1)"
                        " ON CONFLICT(key) DO UPDATE SET value = value + 1;"
                        "DELETE FROM targetmemo.meta;"
                        "INSERT INTO targetmemo.meta(key, value) SELECT key, value FROM memo.meta;";
    Statement *indexes = statement("SELECT name FROM main.sqlite_schema WHERE type = 'index' AND tbl_name = 'records'");
    if (!indexes)
        return readError();
    sqlite3_stmt *s = indexes->reset();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // The schema check lets in only records_c<k> indexes on column c<k>.
        const QByteArray name(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0));
        script += "CREATE INDEX target." + name + " ON records(" + name.mid(int(qstrlen("records_"))) + ");";
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return readError();
    script += "COMMIT;";
    if (!attachPair(mainPath, "target", "targetmemo"))
        return sqlError(QStringLiteral("无法写入 %1").arg(mainPath));
    Status status = exec(script);
    if (!status) {
        status = Status::error(StatusCode::Io, QStringLiteral("无法写入 %1: %2").arg(mainPath, status.message()));
        (void)exec("ROLLBACK");
    }
    detachAll({"target", "targetmemo"});
    return status;
}

// The order by field key as SQLite can give it, for a key whose order is the order
// of its stored values (numbers by value, dates by their stored number, texts and
// bytes in GBK byte order, which puts the common Chinese characters roughly in
// pinyin order), a never-written field sorting as its empty value. Empty for a
// memo key or texts under a caller's collator.
QByteArray RecordDb::sqlOrder(int key, bool descending, bool collated) const
{
    const QByteArray c = "r." + stored::column(key);
    QByteArray expression;
    switch (m_fields[key - 1].type) {
    case FieldType::Int32:
    case FieldType::Int64:
        expression = "ifnull(" + c + ", 0)";
        break;
    case FieldType::DateTime:
        expression = "ifnull(" + c + ", " + QByteArray::number(stored::emptyDateKey()) + ")";
        break;
    case FieldType::Float:
        expression = "ifnull(" + c + ", 0.0)";
        break;
    case FieldType::Text:
        if (collated)
            return {};
        [[fallthrough]];
    case FieldType::Bytes:
        expression = "ifnull(CAST(" + c + " AS BLOB), x'')";
        break;
    case FieldType::Memo:
        return {};
    }
    return descending ? expression + " DESC" : expression;
}

// The positions ordered by a text key under a collator, or by a memo key in GBK
// byte order: orders SQLite cannot give. Never-written fields sort as empty.
Result<std::vector<int>> RecordDb::sortedPositions(std::vector<int> positions, int key, bool descending,
                                                   const TextLess &textLess)
{
    const bool memo = m_fields[key - 1].type == FieldType::Memo;
    // Only the key column is read, in file order, for the positions (which ascend).
    Statement *st = statement("SELECT id, " + stored::column(key) + " FROM main.records ORDER BY id");
    if (!st)
        return readError();
    std::vector<QByteArray> bytes;
    bytes.reserve(positions.size());
    sqlite3_stmt *s = st->reset();
    Status status;
    for (int pos : positions) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW && sqlite3_column_int64(s, 0) != m_rowids[pos - 1]) {
        }
        if (rc != SQLITE_ROW) {
            status = readError();
            break;
        }
        if (sqlite3_column_type(s, 1) == SQLITE_NULL) {
            bytes.emplace_back();
        } else if (memo) {
            Result<QByteArray> text = memoBytes(sqlite3_column_int64(s, 1));
            if (!text) {
                status = text.status();
                break;
            }
            bytes.push_back(*text);
        } else {
            bytes.emplace_back(static_cast<const char *>(sqlite3_column_blob(s, 1)), sqlite3_column_bytes(s, 1));
        }
    }
    sqlite3_reset(s);
    if (!status)
        return status;
    if (!textLess)
        return stableOrder(positions, bytes, descending, std::less<>());
    std::vector<QString> texts;
    texts.reserve(bytes.size());
    for (const QByteArray &b : bytes)
        texts.push_back(gbk::decode(b));
    return stableOrder(positions, texts, descending, textLess);
}

// Whether every field of this database is either missing from other or carried
// there as stored, so that other's records can move inside SQLite unchanged.
bool RecordDb::carriesUnchanged(const RecordDb &other, const QList<int> &sourceFields) const
{
    for (int k = 1; k <= fieldCount(); ++k) {
        const int from = sourceFields[k - 1];
        if (from == 0)
            continue;
        const FieldDef &f = other.m_fields[from - 1];
        const FieldDef &to = m_fields[k - 1];
        if (f.type != to.type || (to.type == FieldType::Text && f.maxLength > to.maxLength))
            return false;
    }
    return true;
}

QList<int> RecordDb::sourceFieldsIn(const RecordDb &other) const
{
    QList<int> sourceFields;
    for (const FieldDef &f : m_fields)
        sourceFields << other.fieldNumber(f.name);
    return sourceFields;
}

Status RecordDb::appendFrom(const RecordDb &other)
{
    if (&other == this)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("不能把数据库追加到自身"));
    const QList<int> sourceFields = sourceFieldsIn(other);
    const qint64 firstId = m_rowids.empty() ? 1 : m_rowids.back() + 1;
    std::optional<Status> status = appendAttached(other, sourceFields, false);
    if (!status) {
        const Chosen all = other.chosen(other.allPositions());
        status = writeStep(true, [&] { return insertFrom(other, all, sourceFields, firstId, Households::New); });
    }
    if (*status)
        for (qint64 i = 0; i < other.recordCount(); ++i)
            m_rowids.push_back(firstId + i);
    return *status;
}

Status RecordDb::replaceContentFrom(const RecordDb &other)
{
    if (&other == this)
        return {};
    const QList<int> sourceFields = sourceFieldsIn(other);
    std::optional<Status> status = appendAttached(other, sourceFields, true);
    if (!status) {
        const Chosen all = other.chosen(other.allPositions());
        status = writeStep(true, [&]() -> Status {
            if (Status s = run("DELETE FROM main.records", {}); !s)
                return s;
            if (Status s = run("DELETE FROM memo.memo", {}); !s)
                return s;
            return insertFrom(other, all, sourceFields, 1, Households::Carried);
        });
    }
    if (*status) {
        m_rowids.resize(size_t(other.recordCount()));
        std::iota(m_rowids.begin(), m_rowids.end(), qint64(1));
        forgetCache();
        m_pos = 1;
    }
    return *status;
}

std::vector<int> RecordDb::allPositions() const
{
    std::vector<int> positions(static_cast<size_t>(recordCount()));
    std::iota(positions.begin(), positions.end(), 1);
    return positions;
}

// Appends (or, replacing, puts in place of every record) the records of other
// inside SQLite, in one commit, with other's files attached to this connection:
// record ids follow on in file order, memo ids move up past this memo file's
// own. Other tables of this pair stay as they are. std::nullopt when other's files
// cannot be attached here (a transaction is open or they are locked) or a field
// needs converting; the caller then goes record by record.
std::optional<Status> RecordDb::appendAttached(const RecordDb &other, const QList<int> &sourceFields, bool replacing)
{
    // Households added from elsewhere get new ids, one by one.
    if (m_inTransaction || other.m_inTransaction || !carriesUnchanged(other, sourceFields) || (m_checked && !replacing))
        return std::nullopt;
    if (!attachPair(other.m_path, "source", "sourcememo"))
        return std::nullopt;
    QByteArray columns, selected, every; // every: each field of this database, NULL where other has none
    QList<int> memoFields;
    for (int k = 1; k <= fieldCount(); ++k) {
        const int from = sourceFields[k - 1];
        if (from == 0) {
            every += ", NULL";
            continue;
        }
        columns += ", " + stored::column(k);
        const QByteArray c = stored::column(from);
        QByteArray value = "r." + c;
        if (m_fields[k - 1].type == FieldType::Memo) {
            value += " + :memo";
            memoFields << k;
        }
        selected += ", " + value;
        every += ", " + value;
    }
    if (m_checked) {
        const QByteArray hid = other.householdSql("r.");
        columns += ", hid, chk";
        selected += ", " + hid + ", vendrel_check(" + hid + every + ")";
    }
    const QByteArray verified =
        other.m_checked && !other.recordsProved() ? " WHERE " + other.verifiedSql("r.") + " IS NOT NULL" : QByteArray();
    const qint64 count = other.recordCount();
    Status status = writeStep(true, [&]() -> Status {
        if (replacing) {
            if (Status s = run("DELETE FROM main.records", {}); !s)
                return s;
            if (Status s = run("DELETE FROM memo.memo", {}); !s)
                return s;
        }
        qint64 firstId = 1, memoOffset = 0;
        Statement *last = statement("SELECT (SELECT ifnull(max(id), 0) FROM main.records),"
                                    " (SELECT ifnull(max(id), 0) FROM memo.memo)");
        if (!last)
            return writeError();
        sqlite3_stmt *l = last->reset();
        const int rc = sqlite3_step(l);
        if (rc == SQLITE_ROW) {
            firstId = sqlite3_column_int64(l, 0) + 1;
            memoOffset = sqlite3_column_int64(l, 1);
        }
        sqlite3_reset(l);
        if (rc != SQLITE_ROW)
            return readError();
        Statement *copy = statement("INSERT INTO main.records(id" + columns + ") SELECT :first - 1 + row_number() OVER"
                                    " (ORDER BY r.id)" + selected + " FROM source.records AS r" + verified
                                    + " ORDER BY r.id");
        if (!copy)
            return writeError();
        sqlite3_stmt *s = copy->reset();
        sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":first"), firstId);
        if (const int memo = sqlite3_bind_parameter_index(s, ":memo"); memo > 0)
            sqlite3_bind_int64(s, memo, memoOffset);
        const int copied = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if ((copied & 0xff) == SQLITE_CORRUPT)
            return other.damageFound();
        if (copied != SQLITE_DONE)
            return writeError();
        if (sqlite3_changes64(m_db) != count)
            return Status::error(StatusCode::Io, QStringLiteral("无法写入 %1: 记录数不符").arg(m_path));
        for (int k : memoFields)
            if (Status s = copyMemoTexts("memo", "sourcememo", "source.records", stored::column(sourceFields[k - 1]),
                                         memoOffset, other);
                !s)
                return s;
        return {};
    });
    detachAll({"source", "sourcememo"});
    return status;
}

} // namespace vendrel
