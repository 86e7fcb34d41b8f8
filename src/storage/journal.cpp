/*
 * Keeps the account journal inside a record pair's main database: entries are appended in id
 * order, each with a check value computed over its own columns and the check value of the entry
 * before it. Appending runs in one write step that also makes the table on first use, and carries
 * the last check value from entry to entry. Queries build their SQL around one shared column list,
 * prove each row as it is read, and fail as a whole on a mismatch. The same chain is walked by the
 * full check, added to older pairs, and continued when another pair's journal is merged in. A pair
 * without a journal table reads as an empty journal.
 */
#include "storage/journal.h"

#include "common/gbk.h"
#include "storage/recordsql.h"

namespace vendrel {

namespace {

// The order here is a contract: the table text, chained() and row() all follow it by position, so
// a column added or moved must change in all of them. The id, chk and origin columns are left out
// because each statement places them itself.
const char *const kColumns = "time, day, role, kind, record_id, record_no, name, user_no, amount, months,"
                             " paid_before, paid_after, arrears_before, arrears_after, year_before, year_after,"
                             " rollover_before, rollover_after, receipt, reverses, detail";
// Must equal the number of names in kColumns. Result positions are derived from it: with the id at
// 0, the columns fill 1 to 21, the origin is at 22, and the match flag or check value is at 23.
constexpr int kColumnCount = 21;

// An entry's check value as SQL: over its predecessor's check value (prev), its
// columns and its origin, so that every entry vouches for the one before it.
QByteArray chainSql(const QByteArray &prev, const QByteArray &prefix)
{
    // Splitting on the comma leaves a blank before the names, hence trimmed(). chainSql("?1", "")
    // gives "vendrel_check(?1, time, day, ..., detail, origin)"; keepIn() replaces that closing ",
    // origin)", so the ending must keep this form.
    QByteArray sql = "vendrel_check(" + prev;
    for (const QByteArray &column : QByteArray(kColumns).split(','))
        sql += ", " + prefix + column.trimmed();
    return sql + ", " + prefix + "origin)";
}

// The entry's payment source follows its columns when the pair has the payment tables.
QByteArray sourceFrom(bool withSource, const char *where)
{
    // The source columns come last so that the positions before them are the same with or without
    // them; row() tells the two cases apart by the column count.
    return withSource ? paymentSourceColumns() + " FROM main.journal AS j" + paymentSourceJoin() + where
                      : QByteArray(" FROM main.journal AS j ") + where;
}

// The predecessor is the entry with the highest id below this one, not id - 1, so a gap in the ids
// does not break the proof. For the first entry the subquery gives NULL, the same start that
// insert() uses. The check value is written as j.chk because payment_ref has a chk column too.
QByteArray selectFrom(const char *where, bool withSource)
{
    // The column after the origin: whether the entry matches its check value.
    return QByteArray("SELECT j.id, ") + kColumns + ", j.origin, "
           + chainSql("(SELECT p.chk FROM main.journal AS p WHERE p.id < j.id ORDER BY p.id DESC LIMIT 1)", "j.")
           + " IS j.chk" + sourceFrom(withSource, where);
}

// The same for a pair from before check values: every entry reads as matching.
QByteArray selectUncheckedFrom(const char *where, bool withSource)
{
    // NULL stands in for the origin and 1 for the match flag, which keeps every position as in
    // selectFrom(), so select() and row() need no second version.
    return QByteArray("SELECT j.id, ") + kColumns + ", NULL, 1" + sourceFrom(withSource, where);
}

// Has to end in the closing bracket and nothing after it: journalSchema() chops that one character
// off to append the two further columns.
const char *const kUncheckedJournalTable =
    "CREATE TABLE journal(id INTEGER PRIMARY KEY, time INTEGER NOT NULL, day INTEGER NOT NULL,"
    " role BLOB NOT NULL, kind INTEGER NOT NULL, record_id INTEGER NOT NULL, record_no INTEGER NOT NULL,"
    " name BLOB NOT NULL, user_no BLOB NOT NULL, amount INTEGER NOT NULL, months INTEGER NOT NULL,"
    " paid_before INTEGER NOT NULL, paid_after INTEGER NOT NULL, arrears_before INTEGER NOT NULL,"
    " arrears_after INTEGER NOT NULL, year_before INTEGER NOT NULL, year_after INTEGER NOT NULL,"
    " rollover_before INTEGER NOT NULL, rollover_after INTEGER NOT NULL, receipt INTEGER NOT NULL,"
    " reverses INTEGER NOT NULL, detail BLOB NOT NULL)";

// A whole number per calendar day, so neighbouring dates differ by one and BETWEEN works on plain
// integers: 2000-01-01 is 2451545, the day after 2451546.
qint64 dayNumber(const QDate &day)
{
    return day.toJulianDay();
}

} // namespace

const char *uncheckedJournalTable()
{
    return kUncheckedJournalTable;
}

// The table must stay the first item: makeTable() runs the items in order, and keepIn() takes
// front() as the table's text. The columns chk and origin stand in the order in which
// addCheckValues() adds them, because journals are copied between files with SELECT *. SQLite uses
// a partial index only if the query implies its condition, so queries with a bound value repeat
// "reverses > 0" or "kind >= 20" literally.
const std::vector<SideSchemaItem> &journalSchema()
{
    // The table of a pair from before check values, with the two columns that hold them after.
    static const QByteArray checkedTable = QByteArray(kUncheckedJournalTable).chopped(1) + ", chk BLOB, origin BLOB)";
    // Receipts and reversals are few beside the rollover's entries: only they are indexed.
    static const std::vector<SideSchemaItem> items = {
        {"table", "journal", "journal", checkedTable.constData()},
        {"index", "journal_day", "journal", "CREATE INDEX journal_day ON journal(day)"},
        {"index", "journal_record", "journal", "CREATE INDEX journal_record ON journal(record_id)"},
        {"index", "journal_receipt", "journal", "CREATE INDEX journal_receipt ON journal(receipt) WHERE receipt > 0"},
        {"index", "journal_reverses", "journal",
         "CREATE INDEX journal_reverses ON journal(reverses) WHERE reverses > 0"},
        {"index", "journal_actions", "journal", "CREATE INDEX journal_actions ON journal(kind) WHERE kind >= 20"},
    };
    return items;
}

// The journal's side of RecordDb: its connection, statements and write steps.
struct JournalAccess {
    // The table is absent until the first entry is appended, so the methods here ask this first
    // and treat an absent table as a journal without entries.
    static bool hasTable(const RecordDb &db) { return SideTables::hasTable(db, "journal"); }

    // Called inside append()'s write step. A pair without check values gets the shorter table text
    // in place of the schema's, while the indexes are the same for both.
    static Status makeTable(RecordDb &db)
    {
        for (const SideSchemaItem &item : journalSchema())
            if (Status s = db.exec(item.type == QByteArray("table") && !db.m_checked ? kUncheckedJournalTable : item.sql); !s)
                return db.writeError();
        return {};
    }

    // Made once: the journal is written an entry at a time, a hundred thousand in a rollover.
    static const QByteArray &insertSql(const RecordDb &db)
    {
        static const QByteArray unchecked = insertInto(false), checked = insertInto(true);
        return db.m_checked ? checked : unchecked;
    }

    static QByteArray insertInto(bool withChecks)
    {
        // Parameters are numbered to match the slots of chained(), where slot 0 is the
        // predecessor's check value: ?1 is the time, ?21 the detail, ?22 the origin and ?23 the
        // check value. The origin is named before chk here, although the table holds them the
        // other way round.
        QByteArray params;
        for (int i = 1; i <= kColumnCount; ++i)
            params += (i > 1 ? ", ?" : "?") + QByteArray::number(i);
        if (!withChecks)
            return QByteArray("INSERT INTO main.journal(") + kColumns + ") VALUES(" + params + ")";
        return QByteArray("INSERT INTO main.journal(") + kColumns + ", origin, chk) VALUES(" + params + ", ?"
               + QByteArray::number(kColumnCount + 1) + ", ?" + QByteArray::number(kColumnCount + 2) + ")";
    }

    // Encoding happens once, before both the binding and the check value, so the check value
    // covers exactly the bytes that are stored, even where a character could not be kept.
    static QVariant text(const QString &text) { return gbk::encodeLossy(text); }
    static QVariant number(qint64 n) { return qlonglong(n); }

    // The predecessor's check value (none for the first entry), then the entry's
    // columns and origin as they are stored: what chainSql() proves it by.
    static std::vector<QVariant> chained(const QVariant &prev, const JournalEntry &e)
    {
        // Slots 1 to 21 follow kColumns and slot 22 is the origin. The day is taken from the time
        // here, so the two cannot disagree. An empty origin becomes NULL rather than an empty
        // blob, since the check value covers what the column holds.
        return {prev,
                number(stored::encodeDate(e.time)),
                number(dayNumber(e.time.date())),
                text(e.role),
                number(int(e.kind)),
                number(e.household),
                number(e.recordNo),
                text(e.name),
                text(e.userNumber),
                number(e.amount.fen()),
                number(e.months),
                number(stored::encodeDate(e.paidUntilBefore)),
                number(stored::encodeDate(e.paidUntilAfter)),
                number(e.arrearsBefore.fen()),
                number(e.arrearsAfter.fen()),
                number(e.yearTotalBefore.fen()),
                number(e.yearTotalAfter.fen()),
                number(stored::encodeDate(e.rolloverBefore)),
                number(stored::encodeDate(e.rolloverAfter)),
                number(e.receipt),
                number(e.reverses),
                text(e.detail),
                e.origin.isEmpty() ? QVariant() : QVariant(e.origin)};
    }

    // The last entry's check value, from which the next one's is made.
    static Result<QVariant> lastCheck(const RecordDb &db)
    {
        RecordDb::Statement *st = db.statement("SELECT chk FROM main.journal ORDER BY id DESC LIMIT 1");
        if (!st)
            return db.readError();
        sqlite3_stmt *s = st->reset();
        const int rc = sqlite3_step(s);
        // Read before the reset, which invalidates the row. An empty journal gives SQLITE_DONE and
        // a null value, the start of a chain.
        const QVariant last = rc == SQLITE_ROW ? stored::read(s, 0) : QVariant();
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return db.readError();
        return last;
    }

    // Inserts entry after the entry whose check value is prev, which becomes the new entry's.
    static Status insert(RecordDb &db, JournalEntry &entry, QVariant &prev)
    {
        RecordDb::Statement *st = db.statement(insertSql(db));
        if (!st)
            return db.writeError();
        sqlite3_stmt *s = st->reset();
        const std::vector<QVariant> values = chained(prev, entry);
        // The loop index is both parameter number and slot, so values[0], the predecessor's check
        // value, is never bound: it enters the row only through the new check value. That makes 22
        // bindings with check values and 21 without.
        const int columns = db.m_checked ? kColumnCount + 1 : kColumnCount; // with the origin
        for (int i = 1; i <= columns; ++i)
            stored::bind(s, i, values[size_t(i)]);
        QByteArray check;
        // Computed here over the same list that chainSql() passes to vendrel_check in SQL. The two
        // must give equal results, or entries written here would read back as damaged.
        if (db.m_checked) {
            check = stored::checkValue(values);
            stored::bind(s, kColumnCount + 2, check);
        }
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return db.writeError();
        // Set before the write step has ended, so the id counts only once append() has returned
        // ok.
        entry.id = sqlite3_last_insert_rowid(db.m_db);
        prev = check;
        return {};
    }

    // Takes pointers so that the new ids land in the caller's own entries. The order of the list
    // becomes the order of the ids and of the chain.
    static Status append(RecordDb &db, std::vector<JournalEntry *> entries)
    {
        // Returns before the write step, so an empty batch does not create the table.
        if (entries.empty())
            return {};
        // The table is made in the same step as the first entries, so a failure leaves neither.
        const bool make = !hasTable(db);
        return db.writeStep(
            true,
            [&]() -> Status {
                if (make)
                    if (Status s = makeTable(db); !s)
                        return s;
                // Read inside the step and after the table exists, so the chain continues from
                // what is stored at that moment. From there insert() hands the value on: in a
                // batch of three, the second entry chains to the first and the third to the second
                // without another query.
                Result<QVariant> prev = db.m_checked ? lastCheck(db) : Result<QVariant>(QVariant());
                if (!prev)
                    return prev.status();
                for (JournalEntry *entry : entries)
                    if (Status s = insert(db, *entry, *prev); !s)
                        return s;
                return {};
            },
            RecordDb::Counting::NoChange);
    }

    static QString text(sqlite3_stmt *s, int col)
    {
        // SQLite returns a null pointer for an empty blob, with a length of 0, which gives an
        // empty array here.
        return gbk::decode(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, col)), sqlite3_column_bytes(s, col)));
    }

    static QDateTime date(sqlite3_stmt *s, int col) { return stored::decodeDate(sqlite3_column_int64(s, col)); }

    static JournalEntry row(sqlite3_stmt *s)
    {
        // Reads purely by position, so the sequence below must match kColumns, with the id before
        // it. After the detail, i stands at 22, the origin.
        JournalEntry e;
        int i = 0;
        e.id = sqlite3_column_int64(s, i++);
        e.time = date(s, i++);
        ++i; // day: the time's date
        e.role = text(s, i++);
        e.kind = JournalKind(sqlite3_column_int(s, i++));
        e.household = sqlite3_column_int64(s, i++);
        e.recordNo = sqlite3_column_int(s, i++);
        e.name = text(s, i++);
        e.userNumber = text(s, i++);
        e.amount = Money::fromFen(sqlite3_column_int64(s, i++));
        e.months = sqlite3_column_int(s, i++);
        e.paidUntilBefore = date(s, i++);
        e.paidUntilAfter = date(s, i++);
        e.arrearsBefore = Money::fromFen(sqlite3_column_int64(s, i++));
        e.arrearsAfter = Money::fromFen(sqlite3_column_int64(s, i++));
        e.yearTotalBefore = Money::fromFen(sqlite3_column_int64(s, i++));
        e.yearTotalAfter = Money::fromFen(sqlite3_column_int64(s, i++));
        e.rolloverBefore = date(s, i++);
        e.rolloverAfter = date(s, i++);
        e.receipt = sqlite3_column_int64(s, i++);
        e.reverses = sqlite3_column_int64(s, i++);
        e.detail = text(s, i++);
        // NULL marks an entry that was written in this journal; a blob names the pair from which
        // an entry was merged in.
        if (sqlite3_column_type(s, i) == SQLITE_BLOB)
            e.origin = stored::read(s, i).toByteArray();
        i += 2; // the origin, the proof
        // i is now 24, which is also the column count of a query without payment tables, so the
        // first test fails there. With the tables, NULL in the first source column means that this
        // entry has no source.
        if (sqlite3_column_count(s) > i && sqlite3_column_type(s, i) != SQLITE_NULL)
            e.source = {text(s, i), text(s, i + 1), date(s, i + 2)};
        return e;
    }

    // Runs a statement made by selectSql(), binding args to its question marks in order. One entry
    // that fails its proof turns the whole result into an error, so a caller never gets a partial
    // list.
    static Result<std::vector<JournalEntry>> select(const RecordDb &db, const QByteArray &sql,
                                                    std::initializer_list<qint64> args)
    {
        std::vector<JournalEntry> entries;
        if (!hasTable(db))
            return entries;
        sqlite3_stmt *s = SideTables::bound(db, sql, args);
        if (!s)
            return db.readError();
        int rc;
        qint64 damaged = 0;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            // Column 23 is the match flag. The id is taken before the reset below, while the row
            // can still be read.
            if (sqlite3_column_int(s, kColumnCount + 2) != 1) {
                damaged = sqlite3_column_int64(s, 0);
                break;
            }
            entries.push_back(row(s));
        }
        sqlite3_reset(s);
        if (damaged > 0)
            return entryDamaged(db, damaged);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return db.readError();
        return entries;
    }

    static Status entryDamaged(const RecordDb &db, qint64 id)
    {
        return Status::error(StatusCode::Damaged,
                             QStringLiteral("无法读取 %1: 账务日志第%2条的内容与其校验值不符，文件已损坏，不能使用其中的数据")
                                 .arg(db.path())
                                 .arg(id));
    }

    // The where text goes into the statement as it is, so callers pass fixed text with a question
    // mark for each value. Whether the payment tables are joined is decided anew for each query.
    static QByteArray selectSql(const RecordDb &db, const char *where)
    {
        const bool withSource = SideTables::hasTable(db, "payment_ref");
        return db.m_checked ? selectFrom(where, withSource) : selectUncheckedFrom(where, withSource);
    }

    // The order by id is essential, as each row's chk is the predecessor's value for the next row.
    static QByteArray proofSql(const char *table)
    {
        return QByteArray("SELECT id, ") + kColumns + ", origin, chk FROM " + table + " ORDER BY id";
    }

    // Every entry against its check value, in one pass: the first that does not match is the error.
    static Status check(const RecordDb &db)
    {
        // A pair without check values, or without a journal, has nothing to prove and passes.
        if (!db.m_checked || !hasTable(db))
            return {};
        // Each entry against its predecessor's stored check value: the proofs are
        // independent of one another, so they run on idle cores.
        RecordDb::Statement *st = db.statement(proofSql("main.journal"));
        if (!st)
            return db.readError();
        sqlite3_stmt *s = st->reset();
        stored::CheckProof proof;
        QVariant prev;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            // Column 1 is the first one covered, 22 the origin and 23 the stored check value. The
            // predecessor's value is taken as stored, not as recomputed: a changed amount in entry
            // 5 fails entry 5 alone, while a changed chk in entry 5 fails entry 6 as well.
            proof.add(sqlite3_column_int64(s, 0), prev, s, 1, kColumnCount + 1, kColumnCount + 2);
            prev = stored::read(s, kColumnCount + 2);
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return db.readError();
        if (const qint64 damaged = proof.firstMismatch(); damaged > 0)
            return entryDamaged(db, damaged);
        return {};
    }

    // A pair from before check values: each entry gets its check value, in order.
    static Status addCheckValues(RecordDb &db)
    {
        // Opens no transaction of its own: the caller's must enclose it, because a failure midway
        // would otherwise leave the first entries chained and the rest without check values.
        if (!hasTable(db))
            return {};
        // chk goes before origin, as in the table text of journalSchema(); the copies made with
        // SELECT * depend on it.
        if (Status s = db.exec("ALTER TABLE main.journal ADD COLUMN chk BLOB; ALTER TABLE main.journal ADD COLUMN origin BLOB");
            !s)
            return db.writeError();
        RecordDb::Statement *ids = db.statement("SELECT id FROM main.journal ORDER BY id");
        // RETURNING hands back the value just computed, which becomes ?1 for the next entry. The
        // origin is still NULL in every row, and the check value covers it as such.
        RecordDb::Statement *set = db.statement("UPDATE main.journal SET chk = " + chainSql("?1", "")
                                                + " WHERE id = ?2 RETURNING chk");
        if (!ids || !set)
            return db.writeError();
        sqlite3_stmt *i = ids->reset();
        QByteArray prev;
        int rc;
        while ((rc = sqlite3_step(i)) == SQLITE_ROW) {
            sqlite3_stmt *u = set->reset();
            // The first entry binds nothing, and an unbound parameter is NULL, so the chain starts
            // as it does in insert().
            if (!prev.isEmpty())
                sqlite3_bind_blob(u, 1, prev.constData(), int(prev.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(u, 2, sqlite3_column_int64(i, 0));
            bool done = sqlite3_step(u) == SQLITE_ROW;
            if (done)
                prev = stored::read(u, 0).toByteArray();
            // The first step delivers the RETURNING row; only SQLITE_DONE from a second step shows
            // that the update has finished.
            done = done && sqlite3_step(u) == SQLITE_DONE;
            sqlite3_reset(u);
            if (!done) {
                sqlite3_reset(i);
                return db.writeError();
            }
        }
        sqlite3_reset(i);
        return rc == SQLITE_DONE ? Status() : db.readError();
    }

    // Needs the other file attached as "incoming". A statement that cannot be prepared also
    // answers false.
    static bool incomingHas(RecordDb &self, const char *table)
    {
        RecordDb::Statement *has = self.statement("SELECT 1 FROM incoming.sqlite_schema WHERE type = 'table' AND name = ?");
        if (!has)
            return false;
        sqlite3_stmt *s = has->reset();
        sqlite3_bind_text(s, 1, table, -1, SQLITE_STATIC);
        const bool found = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_reset(s);
        return found;
    }

    // The payment tables go with the office's journal: its methods, statement
    // totals and its entries' sources; the arrived entries' sources wait in
    // temp.arrived_ref for their new ids. An office without the tables leaves
    // the incoming methods and totals as they are.
    static QByteArray keptPaymentTables(const RecordDb &db, bool theirSources)
    {
        // Only builds the script; keepIn() runs it inside its transaction. The copy into
        // arrived_ref has to come first, because the statements after it replace or empty the
        // incoming tables.
        QByteArray script;
        if (theirSources)
            script += "CREATE TEMP TABLE arrived_ref AS SELECT * FROM incoming.payment_ref;";
        if (SideTables::hasTable(db, "pay_method")) {
            for (const SideSchemaItem &item : payMethodSchema())
                if (item.type == QByteArray("table"))
                    script += QByteArray("DROP TABLE IF EXISTS incoming.") + item.name + ";";
            script += SideTables::copyIn(payMethodSchema(), "incoming");
        } else if (theirSources) {
            // These rows name entries by their old ids, which are about to change; keepIn() puts
            // them back under the new ones.
            script += "DELETE FROM incoming.payment_ref;";
        }
        return script;
    }

    // With incomingMain attached as "incoming" to db's connection, in one commit:
    // db's entries as they are (ids and check values with them), then those of
    // the incoming journal that db's does not hold, marked with their origin
    // and chained anew after db's.
    static Status keepIn(const RecordDb &db, const QString &incomingMain, const QByteArray &origin)
    {
        auto &self = const_cast<RecordDb &>(db); // attaching another file changes nothing of db
        const QString &incomingFile = incomingMain;
        if (!SideTables::attach(self, incomingMain, "incoming"))
            return Status::error(StatusCode::Io, QStringLiteral("无法写入 %1").arg(incomingFile));
        const bool ours = hasTable(db);
        // The arrived entries wait in a table of their own; a pair without a journal brings none.
        QByteArray script = "BEGIN IMMEDIATE; CREATE TEMP TABLE arrived AS SELECT * FROM main.journal WHERE 0;";
        // Without a journal here there is no table to copy the shape from, so the schema's text is
        // reworded: "CREATE TABLE journal(" becomes "CREATE TEMP TABLE arrived(".
        if (!ours)
            script = QByteArray("BEGIN IMMEDIATE; ") + QByteArray(journalSchema().front().sql).replace("TABLE journal", "TEMP TABLE arrived") + ";";
        RecordDb::Statement *has = self.statement("SELECT 1 FROM incoming.sqlite_schema WHERE type = 'table' AND name = 'journal'");
        bool theirs = false;
        if (has) {
            theirs = sqlite3_step(has->reset()) == SQLITE_ROW;
            sqlite3_reset(has->stmt);
        }
        // The incoming table is emptied into temp.arrived and dropped, so that it can be rebuilt
        // with this pair's entries at the front of the chain.
        if (theirs)
            script += "INSERT INTO temp.arrived SELECT * FROM incoming.journal ORDER BY id; DROP TABLE incoming.journal;";
        script += SideTables::createIn(journalSchema(), "incoming");
        // Goes in before any arrived entry: ids, check values and origins are copied unchanged, so
        // the existing chain still proves.
        if (ours)
            script += "INSERT INTO incoming.journal SELECT * FROM main.journal ORDER BY id;";
        const bool theirSources = theirs && incomingHas(self, "payment_ref");
        script += keptPaymentTables(db, theirSources);
        // The script begins a transaction but does not commit it; the merge below runs in the same
        // one.
        Status status = self.exec(script);
        if (status) {
            // The id is not in the column list, so SQLite assigns the next one: after entries 1 to
            // 40, arrived entry 7 becomes 41. An origin that an entry already has is kept, and
            // only NULL takes ?1. The replace() puts the same expression into the check value,
            // which must cover the origin as stored. The subquery runs for each insert and so
            // finds the entry added just before.
            const QByteArray chained = QByteArray("INSERT INTO incoming.journal(") + kColumns + ", origin, chk) SELECT "
                                       + kColumns + ", ifnull(origin, ?1), "
                                       + chainSql("(SELECT chk FROM incoming.journal ORDER BY id DESC LIMIT 1)", "")
                                           .replace(", origin)", ", ifnull(origin, ?1))")
                                       + " FROM temp.arrived WHERE id = ?2";
            // Equal check values identify an entry that both journals hold. The inner IS NOT NULL
            // matters: with a single NULL in the list, NOT IN would be true for no row, and
            // nothing would be merged.
            const QByteArray held = ours ? " AND chk NOT IN (SELECT chk FROM main.journal WHERE chk IS NOT NULL)" : "";
            // An arrived entry's payment source follows it to its new id, proved on the way.
            const QByteArray source = "INSERT INTO incoming.payment_ref(entry, method, reference, paid, chk)"
                                      " SELECT ?1, method, reference, paid, vendrel_check(?1, method, reference, paid)"
                                      " FROM temp.arrived_ref WHERE entry = ?2"
                                      " AND vendrel_verified(chk, entry, method, reference, paid) IS NOT NULL";
            sqlite3_stmt *ids = nullptr;
            sqlite3_stmt *insert = nullptr;
            sqlite3_stmt *carry = nullptr;
            const QByteArray idsSql = "SELECT id FROM temp.arrived WHERE 1" + held + " ORDER BY id";
            int rc = sqlite3_prepare_v2(self.m_db, idsSql.constData(), -1, &ids, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_prepare_v2(self.m_db, chained.constData(), -1, &insert, nullptr);
            if (rc == SQLITE_OK && theirSources)
                rc = sqlite3_prepare_v2(self.m_db, source.constData(), -1, &carry, nullptr);
            // rc carries the state of the whole merge: a failed prepare or insert stops the loop
            // with an error code, and only running out of ids leaves SQLITE_DONE, the one value
            // that leads to the commit.
            while (rc == SQLITE_OK && (rc = sqlite3_step(ids)) == SQLITE_ROW) {
                const qint64 arrivedId = sqlite3_column_int64(ids, 0);
                sqlite3_reset(insert);
                sqlite3_bind_blob(insert, 1, origin.constData(), int(origin.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(insert, 2, arrivedId);
                rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
                if (rc == SQLITE_OK && carry) {
                    sqlite3_reset(carry);
                    // The new id must be fetched here, after the journal insert and before carry
                    // runs, since carry's own insert may change it. An entry without a source
                    // selects no row and still ends in SQLITE_DONE.
                    sqlite3_bind_int64(carry, 1, sqlite3_last_insert_rowid(self.m_db));
                    sqlite3_bind_int64(carry, 2, arrivedId);
                    rc = sqlite3_step(carry) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
                }
            }
            // Finalised before the DROP below, which SQLite refuses while a statement is still
            // reading the table. A statement that was never prepared is null, which
            // sqlite3_finalize() accepts.
            sqlite3_finalize(ids);
            sqlite3_finalize(insert);
            sqlite3_finalize(carry);
            status = rc == SQLITE_DONE ? self.exec("DROP TABLE temp.arrived; DROP TABLE IF EXISTS temp.arrived_ref; COMMIT")
                                       : Status::error(StatusCode::Io, self.sqlError(QString()).message());
        }
        // The message is taken into the new status before the rollback can replace it. The
        // rollback also undoes the temporary tables made in the transaction, hence IF EXISTS in
        // the clean-up.
        if (!status) {
            status = Status::error(StatusCode::Io, QStringLiteral("无法写入 %1: %2").arg(incomingFile, status.message()));
            (void)self.exec("ROLLBACK");
            (void)self.exec("DROP TABLE IF EXISTS temp.arrived; DROP TABLE IF EXISTS temp.arrived_ref");
        }
        // Reached after success and failure alike, and only once the transaction has ended, as
        // SQLite does not detach a database that is still part of one.
        self.detachAll({"incoming"});
        return status;
    }

    static Result<qint64> lastReceipt(const RecordDb &db)
    {
        if (!hasTable(db))
            return qint64(0);
        RecordDb::Statement *st = db.statement("SELECT max(receipt) FROM main.journal WHERE receipt > 0");
        if (!st)
            return db.readError();
        sqlite3_stmt *s = st->reset();
        const int rc = sqlite3_step(s);
        // max() over no rows still returns one row, holding NULL, which reads as 0: a journal
        // without receipts answers like a pair without a journal.
        const qint64 last = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_reset(s);
        if (rc != SQLITE_ROW)
            return db.readError();
        return last;
    }

    static Status copyTo(const RecordDb &db, const QString &mainPath)
    {
        if (!hasTable(db))
            return {};
        auto &self = const_cast<RecordDb &>(db); // attaching another file changes nothing of db
        if (!SideTables::attach(self, mainPath, "journalcopy"))
            return Status::error(StatusCode::Io, QStringLiteral("无法写入 %1").arg(mainPath));
        // Ids, check values and origins are copied as they are, so the chain proves in the copy
        // too. Entries and payment tables share one transaction; since the ids do not change, the
        // sources still point to their entries.
        QByteArray script = "BEGIN IMMEDIATE;" + SideTables::createIn(journalSchema(), "journalcopy");
        script += "INSERT INTO journalcopy.journal SELECT * FROM main.journal;";
        if (SideTables::hasTable(db, "pay_method"))
            script += SideTables::copyIn(payMethodSchema(), "journalcopy");
        script += "COMMIT;";
        Status status = self.exec(script);
        if (!status) {
            status = Status::error(StatusCode::Io, QStringLiteral("无法写入 %1: %2").arg(mainPath, status.message()));
            (void)self.exec("ROLLBACK");
        }
        self.detachAll({"journalcopy"});
        return status;
    }
};

Status appendJournal(RecordDb &db, JournalEntry &entry)
{
    return JournalAccess::append(db, {&entry});
}

// The whole batch is one write step, so either all entries are stored or none. The pointers refer
// into the caller's vector, which is not resized meanwhile, and each entry gets its id.
Status appendJournal(RecordDb &db, std::vector<JournalEntry> &entries)
{
    std::vector<JournalEntry *> all;
    all.reserve(entries.size());
    for (JournalEntry &entry : entries)
        all.push_back(&entry);
    return JournalAccess::append(db, std::move(all));
}

Result<std::vector<JournalEntry>> journalOfDay(const RecordDb &db, const QDate &day)
{
    return JournalAccess::select(db, JournalAccess::selectSql(db, "WHERE day = ? ORDER BY id"), {dayNumber(day)});
}

Result<std::vector<JournalEntry>> journalOfHousehold(const RecordDb &db, qint64 household)
{
    return JournalAccess::select(db, JournalAccess::selectSql(db, "WHERE record_id = ? ORDER BY id"), {household});
}

// Both days are included; a from later than to gives an empty list.
Result<std::vector<JournalEntry>> journalBetween(const RecordDb &db, const QDate &from, const QDate &to)
{
    return JournalAccess::select(db, JournalAccess::selectSql(db, "WHERE day BETWEEN ? AND ? ORDER BY id"),
                                 {dayNumber(from), dayNumber(to)});
}

// The role is compared after decoding, in memory. All entries of the period are therefore read and
// proved first, and a damaged entry of another role fails this call too.
Result<std::vector<JournalEntry>> journalOfRole(const RecordDb &db, const QString &role, const QDate &from,
                                                const QDate &to)
{
    Result<std::vector<JournalEntry>> all = journalBetween(db, from, to);
    if (all)
        std::erase_if(*all, [&](const JournalEntry &e) { return e.role != role; });
    return all;
}

// afterId itself is excluded, so passing the id of an entry gives what the household's journal
// holds after it.
Result<std::vector<JournalEntry>> journalAfter(const RecordDb &db, qint64 household, qint64 afterId)
{
    return JournalAccess::select(db, JournalAccess::selectSql(db, "WHERE record_id = ? AND id > ? ORDER BY id"), {household, afterId});
}

Result<JournalEntry> journalEntry(const RecordDb &db, qint64 id)
{
    Result<std::vector<JournalEntry>> found = JournalAccess::select(db, JournalAccess::selectSql(db, "WHERE id = ?"), {id});
    if (!found)
        return found.status();
    // Also the answer for a pair without a journal table, where select() returns an empty list.
    if (found->empty())
        return Status::error(StatusCode::NotFound, QStringLiteral("账务日志中没有第%1条").arg(id));
    return found->front();
}

Result<std::vector<JournalEntry>> journalTakingBack(const RecordDb &db, qint64 id)
{
    // The second condition lets SQLite use the partial index on reverses, and makes an id of 0
    // match nothing instead of every entry that reverses none.
    return JournalAccess::select(db, JournalAccess::selectSql(db, "WHERE reverses = ? AND reverses > 0 ORDER BY id"), {id});
}

Result<std::optional<JournalEntry>> lastJournalOfKind(const RecordDb &db, JournalKind kind)
{
    // Kinds below 20 give no entry, whatever the journal holds; the condition matches the partial
    // index on kind. With LIMIT 1 only the newest entry of that kind is read and proved.
    const Result<std::vector<JournalEntry>> found = JournalAccess::select(
        db, JournalAccess::selectSql(db, "WHERE kind = ? AND kind >= 20 ORDER BY id DESC LIMIT 1"), {qint64(kind)});
    if (!found)
        return found.status();
    return found->empty() ? std::optional<JournalEntry>() : std::optional<JournalEntry>(found->front());
}

Result<qint64> lastJournalReceipt(const RecordDb &db)
{
    return JournalAccess::lastReceipt(db);
}

Status checkJournal(const RecordDb &db)
{
    return JournalAccess::check(db);
}

// Hands out the query that check() uses, with the table name unqualified, and the position of the
// last covered column (22, the origin). The result is empty when there is nothing to prove.
JournalProofQuery journalProofQuery(const RecordDb &db)
{
    if (!db.hasCheckValues() || !JournalAccess::hasTable(db))
        return {};
    return {JournalAccess::proofSql("journal"), kColumnCount + 1};
}

Status addJournalCheckValues(RecordDb &db)
{
    return JournalAccess::addCheckValues(db);
}

Status keepJournalIn(const RecordDb &db, const QString &incomingMain)
{
    // A pair from before check values has its journal in the kept folder only:
    // its entries carry no chain to join (the office's own open upgrades it).
    if (!db.hasCheckValues())
        return {};
    QByteArray origin;
    {
        // The block limits the life of this connection: the incoming pair is opened for exclusive
        // use and must be closed again before keepIn() attaches the same file.
        Result<std::unique_ptr<RecordDb>> incoming = RecordDb::open(incomingMain, ShareMode::Exclusive, OpenCheck::Header);
        if (!incoming)
            return incoming.status();
        // Gives the incoming journal its check values and origin column, which keepIn() needs to
        // copy its rows by position and to recognise entries held by both.
        if (Status upgraded = (*incoming)->upgradeFormat([] { return Status(); }); !upgraded)
            return upgraded;
        origin = (*incoming)->pairIdentity();
    }
    return JournalAccess::keepIn(db, incomingMain, origin);
}

Status copyJournalTo(const RecordDb &db, const QString &mainPath)
{
    return JournalAccess::copyTo(db, mainPath);
}

} // namespace vendrel
