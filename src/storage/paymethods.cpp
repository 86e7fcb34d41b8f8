/*
 * Keeps the payment methods, the source of a journal entry's money and the daily statement totals
 * in three side tables of the main file. The free functions at the end pass straight to
 * PayTableAccess, which works on the RecordDb. The tables come into being with the first write
 * that needs them: adding, retiring, recording a source and setting a total run ensure inside
 * their write step, while reading a pair without tables gives the built-in methods or an empty
 * result. Text is stored as GBK bytes, and a row's check value is made by vendrel_check on writing
 * and proved by vendrel_verified when its contents are read, over the same columns in the same
 * order.
 */
#include "storage/paymethods.h"

#include "common/gbk.h"
#include "storage/recordsql.h"

#include <algorithm>

namespace vendrel {

namespace {

// Days are stored as Julian day numbers, so 2000-01-01 becomes 2451545 and one day later is one
// more.
qint64 dayNumber(const QDate &day)
{
    return day.toJulianDay();
}

// SQLite gives a null pointer for a blob of no bytes, hence the test of the size first. The bytes
// are copied before decoding, because the column's memory lasts only until the statement moves on.
QString blobText(sqlite3_stmt *s, int col)
{
    const int size = sqlite3_column_bytes(s, col);
    return size == 0 ? QString() : gbk::decode(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, col)), size));
}

// Binds as a blob, as the columns hold blobs: in SQLite a text value never equals a blob, so a
// text binding would find no row. SQLITE_TRANSIENT makes SQLite take its own copy, which lets
// callers pass a temporary.
void bindText(sqlite3_stmt *s, int index, const QByteArray &bytes)
{
    sqlite3_bind_blob(s, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

} // namespace

// The order matters: ensure inserts the names in this order and read sorts by id, so a pair lists
// them alike before and after its tables are made.
const QStringList &builtInPayMethods()
{
    static const QStringList names = {kCashMethod, QStringLiteral("微信"), QStringLiteral("支付宝"),
                                      QStringLiteral("银行转账")};
    return names;
}

// Run from first to last by ensure, so a table must stand before its index. The unique index on
// statement_total(day, method) is also what the ON CONFLICT clause in setTotal relies on; without
// it that statement could not be prepared. The index on payment_ref is not unique, as several
// entries may bear one reference.
const std::vector<SideSchemaItem> &payMethodSchema()
{
    // Methods are kept by name in the other tables, so an entry says how its money
    // came wherever it travels, whatever methods the office there has.
    static const std::vector<SideSchemaItem> items = {
        {"table", "pay_method", "pay_method",
         "CREATE TABLE pay_method(id INTEGER PRIMARY KEY, name BLOB NOT NULL, retired INTEGER NOT NULL, chk BLOB NOT NULL)"},
        {"index", "pay_method_name", "pay_method", "CREATE UNIQUE INDEX pay_method_name ON pay_method(name)"},
        {"table", "payment_ref", "payment_ref",
         "CREATE TABLE payment_ref(entry INTEGER PRIMARY KEY, method BLOB NOT NULL, reference BLOB NOT NULL,"
         " paid INTEGER NOT NULL, chk BLOB NOT NULL)"},
        {"index", "payment_ref_key", "payment_ref", "CREATE INDEX payment_ref_key ON payment_ref(method, reference)"},
        {"table", "statement_total", "statement_total",
         "CREATE TABLE statement_total(id INTEGER PRIMARY KEY, day INTEGER NOT NULL, method BLOB NOT NULL,"
         " fen INTEGER NOT NULL, chk BLOB NOT NULL)"},
        {"index", "statement_total_day", "statement_total",
         "CREATE UNIQUE INDEX statement_total_day ON statement_total(day, method)"},
    };
    return items;
}

// The query it is added to must name the journal table j, and payment_ref must exist. The left
// join keeps entries that have no source row, such as cash without a reference.
QByteArray paymentSourceJoin()
{
    return " LEFT JOIN main.payment_ref AS ps ON ps.entry = j.id ";
}

// Follows a select list that already has a column, hence the leading comma, and needs the alias ps
// from paymentSourceJoin. An entry without a source row yields four nulls; the CASE keeps such a
// row from being put to the proof.
QByteArray paymentSourceColumns()
{
    // A row that does not match its check value fails the statement as damaged.
    return ", ps.method, ps.reference, ps.paid,"
           " CASE WHEN ps.entry IS NULL THEN NULL ELSE vendrel_verified(ps.chk, ps.entry, ps.method, ps.reference, ps.paid) END";
}

// The payment tables' side of RecordDb.
struct PayTableAccess {
    // One table stands for all three, since ensure makes them together in one write step.
    static bool hasTables(const RecordDb &db) { return SideTables::hasTable(db, "pay_method"); }

    static Status damaged(const RecordDb &db, const QString &what)
    {
        return Status::error(StatusCode::Damaged,
                             QStringLiteral("无法读取 %1: %2的内容与其校验值不符或不合常理，文件已损坏，不能使用其中的数据")
                                 .arg(db.path(), what));
    }

    // Steps s and hands each row to take; a row failing its proof is damage.
    template <typename Take>
    static Status steps(const RecordDb &db, sqlite3_stmt *s, const QString &what, Take take)
    {
        // Callers hand over the result of preparing unchecked, so a failed prepare arrives here as
        // null.
        if (!s)
            return db.readError();
        // Rows reach take before the end is known, so after a failure the caller must drop what it
        // has gathered. The code is kept from the last step, before the reset ends the read.
        // Masking with 0xff reduces an extended code to its primary one: 779
        // (SQLITE_CORRUPT_INDEX) becomes 11, SQLITE_CORRUPT.
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            take(s);
        sqlite3_reset(s);
        if ((rc & 0xff) == SQLITE_CORRUPT)
            return damaged(db, what);
        return rc == SQLITE_DONE ? Status() : db.readError();
    }

    static sqlite3_stmt *prepared(const RecordDb &db, const QByteArray &sql)
    {
        RecordDb::Statement *st = db.statement(sql);
        return st ? st->reset() : nullptr;
    }

    // Makes the tables (in the caller's step), with the built-in methods.
    static Status ensure(RecordDb &db)
    {
        // Must run inside a write step, together with the write that needs the tables. The
        // built-in methods are inserted just this once, when the tables are made.
        if (hasTables(db))
            return {};
        for (const SideSchemaItem &item : payMethodSchema())
            if (Status s = db.exec(item.sql); !s)
                return db.writeError();
        for (const QString &name : builtInPayMethods())
            if (Status s = insertMethod(db, gbk::encodeLossy(name)); !s)
                return s;
        return {};
    }

    static Status insertMethod(RecordDb &db, const QByteArray &name)
    {
        // The check value covers the id, which SQLite has not yet given, so the subquery works it
        // out by SQLite's own rule for such a key: highest id plus one. An empty table gives 0 + 1
        // = 1; after ids 1 to 4 it gives 5. If row 5 is deleted, both arrive at 5 again.
        return db.run("INSERT INTO main.pay_method(name, retired, chk)"
                      " VALUES(?1, 0, vendrel_check((SELECT ifnull(max(id), 0) + 1 FROM main.pay_method), ?1, 0))",
                      {name});
    }

    static Result<std::vector<PayMethod>> read(const RecordDb &db)
    {
        std::vector<PayMethod> methods;
        // Reading never makes the tables; until a write does, the built-in methods count as
        // present and in use.
        if (!hasTables(db)) {
            for (const QString &name : builtInPayMethods())
                methods.push_back({name, false, true});
            return methods;
        }
        // The third column is selected for its effect alone: a row that fails its proof ends the
        // statement with an error, which steps reports as damage.
        const Status s = steps(db, prepared(db, "SELECT name, retired, vendrel_verified(chk, id, name, retired)"
                                                " FROM main.pay_method ORDER BY id"),
                               QStringLiteral("收款方式"), [&](sqlite3_stmt *st) {
                                   const QString name = blobText(st, 0);
                                   methods.push_back({name, sqlite3_column_int(st, 1) != 0,
                                                      builtInPayMethods().contains(name)});
                               });
        if (!s)
            return s;
        return methods;
    }

    // Trims before measuring, so spaces at the ends do not count towards the limit. A name that
    // cannot be encoded is refused here, before anything is written.
    static Result<QByteArray> methodName(const QString &name)
    {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            return Status::error(StatusCode::RefusedInput, QStringLiteral("请填写收款方式的名称"));
        if (trimmed.size() > kMaxMethodNameLength)
            return Status::error(StatusCode::RefusedInput,
                                 QStringLiteral("收款方式的名称最多%1个字").arg(kMaxMethodNameLength));
        return gbk::encode(trimmed);
    }

    static Status add(RecordDb &db, const QString &name)
    {
        Result<QByteArray> bytes = methodName(name);
        if (!bytes)
            return bytes.status();
        const Result<std::vector<PayMethod>> methods = read(db);
        if (!methods)
            return methods.status();
        // Retired methods are compared too, so a retired name has to be brought back and cannot be
        // added a second time. The comparison uses the trimmed name because that is what gets
        // stored.
        for (const PayMethod &method : *methods)
            if (method.name == name.trimmed())
                return Status::error(StatusCode::RefusedInput, QStringLiteral("已有收款方式“%1”").arg(method.name));
        return db.writeStep(true, [&]() -> Status {
            if (Status s = ensure(db); !s)
                return s;
            return insertMethod(db, *bytes);
        });
    }

    static Status setRetired(RecordDb &db, const QString &name, bool retired)
    {
        if (name == kCashMethod)
            return Status::error(StatusCode::RefusedInput, QStringLiteral("现金不能停用"));
        const Result<std::vector<PayMethod>> methods = read(db);
        if (!methods)
            return methods.status();
        if (std::none_of(methods->begin(), methods->end(), [&](const PayMethod &m) { return m.name == name; }))
            return Status::error(StatusCode::NotFound, QStringLiteral("没有收款方式“%1”").arg(name));
        return db.writeStep(true, [&]() -> Status {
            // The method found above may be a built-in one that read supplied without tables, so
            // they must be made before the update has a row to change.
            if (Status s = ensure(db); !s)
                return s;
            // The check value is renewed in the same statement, from the row's own id and name and
            // the new flag; changing the flag alone would make the next read fail as damaged.
            return db.run("UPDATE main.pay_method SET retired = ?2, chk = vendrel_check(id, name, ?2) WHERE name = ?1",
                          {gbk::encodeLossy(name), qint64(retired)});
        });
    }

    static Result<bool> inUse(const RecordDb &db, const QString &name)
    {
        // Cash taken without a reference leaves no row in payment_ref, so the table could not
        // answer for it.
        if (name == kCashMethod)
            return true;
        if (!SideTables::hasTable(db, "payment_ref"))
            return false;
        sqlite3_stmt *s = prepared(db, "SELECT 1 FROM main.payment_ref WHERE method = ?1 LIMIT 1");
        if (!s)
            return db.readError();
        bindText(s, 1, gbk::encodeLossy(name));
        // One row settles the question, so the statement is stepped by hand and reset at once,
        // whichever way it ended.
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return db.readError();
        return rc == SQLITE_ROW;
    }

    static Status remove(RecordDb &db, const QString &name)
    {
        // A deleted built-in method would not return, since ensure inserts them only when it makes
        // the tables.
        if (builtInPayMethods().contains(name))
            return Status::error(StatusCode::RefusedInput, QStringLiteral("“%1”是固有的收款方式，不能删除，可以停用").arg(name));
        const Result<bool> used = inUse(db, name);
        if (!used)
            return used.status();
        if (*used)
            return Status::error(StatusCode::RefusedInput,
                                 QStringLiteral("已有用“%1”收的款，不能删除，可以停用").arg(name));
        const Result<std::vector<PayMethod>> methods = read(db);
        if (!methods)
            return methods.status();
        if (std::none_of(methods->begin(), methods->end(), [&](const PayMethod &m) { return m.name == name; }))
            return Status::error(StatusCode::NotFound, QStringLiteral("没有收款方式“%1”").arg(name));
        // No ensure is needed: without tables read knows just the built-in names, and those were
        // refused above, so a method that gets this far has its table.
        return db.writeStep(false, [&] {
            return db.run("DELETE FROM main.pay_method WHERE name = ?1", {gbk::encodeLossy(name)});
        });
    }

    static Status writeSource(RecordDb &db, qint64 entry, const PaymentSource &source)
    {
        // Plain cash stores nothing, so a pair that takes no other kind of payment gets no tables
        // from here.
        if (source.isCash() && source.reference.isEmpty())
            return {};
        // The strict encoding refuses text that GBK cannot hold; a reference altered to fit would
        // no longer match when it is looked up.
        Result<QByteArray> method = gbk::encode(source.method);
        Result<QByteArray> reference = gbk::encode(source.reference);
        if (!method)
            return method.status();
        if (!reference)
            return reference.status();
        return db.writeStep(true, [&]() -> Status {
            if (Status s = ensure(db); !s)
                return s;
            // The entry's id is the primary key, so a second source for the same entry fails and
            // does not replace the first.
            return db.run("INSERT INTO main.payment_ref(entry, method, reference, paid, chk)"
                          " VALUES(?1, ?2, ?3, ?4, vendrel_check(?1, ?2, ?3, ?4))",
                          {entry, *method, *reference, stored::encodeDate(source.paidAt)});
        }, RecordDb::Counting::NoChange);
    }

    static Result<std::vector<qint64>> withReference(const RecordDb &db, const QString &method, const QString &reference)
    {
        std::vector<qint64> entries;
        if (!SideTables::hasTable(db, "payment_ref"))
            return entries;
        sqlite3_stmt *s = prepared(db, "SELECT entry, vendrel_verified(chk, entry, method, reference, paid)"
                                       " FROM main.payment_ref WHERE method = ?1 AND reference = ?2 ORDER BY entry");
        // A null statement is left unbound and passed on, so that steps turns it into the read
        // error.
        if (s) {
            bindText(s, 1, gbk::encodeLossy(method));
            bindText(s, 2, gbk::encodeLossy(reference));
        }
        const Status status = steps(db, s, QStringLiteral("交易单号"),
                                    [&](sqlite3_stmt *st) { entries.push_back(sqlite3_column_int64(st, 0)); });
        if (!status)
            return status;
        return entries;
    }

    // A set, so entries sharing a method and reference count once: two entries with the same pair
    // give one element here, while withReference returns both ids.
    static Result<std::set<std::pair<QString, QString>>> booked(const RecordDb &db)
    {
        std::set<std::pair<QString, QString>> pairs;
        if (!SideTables::hasTable(db, "payment_ref"))
            return pairs;
        const Status status =
            steps(db, prepared(db, "SELECT method, reference, vendrel_verified(chk, entry, method, reference, paid)"
                                   " FROM main.payment_ref"),
                  QStringLiteral("交易单号"),
                  [&](sqlite3_stmt *st) { pairs.emplace(blobText(st, 0), blobText(st, 1)); });
        if (!status)
            return status;
        return pairs;
    }

    static Status setTotal(RecordDb &db, const QDate &day, const QString &method, Money total)
    {
        // The same bounds that totals applies on reading, so a total accepted here is not taken
        // for damage later. Negative totals within them are allowed.
        if (!total.isStorable())
            return Status::error(StatusCode::RefusedInput, QStringLiteral("对账单金额%1元超出可记的金额").arg(moneyText(total)));
        return db.writeStep(true, [&]() -> Status {
            if (Status s = ensure(db); !s)
                return s;
            // A second total for the same day and method replaces the first: 12050 fen (120.50
            // yuan) followed by 9900 leaves one row of 9900. The replaced row keeps its old id,
            // which is why the check value covers day, method and amount but not the id.
            return db.run("INSERT INTO main.statement_total(day, method, fen, chk) VALUES(?1, ?2, ?3, vendrel_check(?1, ?2, ?3))"
                          " ON CONFLICT(day, method) DO UPDATE SET fen = excluded.fen, chk = excluded.chk",
                          {dayNumber(day), gbk::encodeLossy(method), total.fen()});
        });
    }

    static Result<std::map<QString, Money>> totals(const RecordDb &db, const QDate &day)
    {
        std::map<QString, Money> totals;
        if (!hasTables(db))
            return totals;
        sqlite3_stmt *s = SideTables::bound(db, "SELECT method, fen, vendrel_verified(chk, day, method, fen)"
                                                " FROM main.statement_total WHERE day = ?1",
                                            {dayNumber(day)});
        // The callback cannot stop the stepping, so an amount out of range is remembered and
        // judged at the end. This catches a value that matches its check value and still cannot be
        // a stored amount.
        bool plausible = true;
        const Status status = steps(db, s, QStringLiteral("对账单金额"), [&](sqlite3_stmt *st) {
            const qint64 fen = sqlite3_column_int64(st, 1);
            plausible = plausible && fen >= -Money::kMaxStorableFen && fen <= Money::kMaxStorableFen;
            totals[blobText(st, 0)] = Money::fromFen(fen);
        });
        // A failed read keeps its own status; the range is judged only when the rows were read to
        // the end.
        if (status && !plausible)
            return damaged(db, QStringLiteral("对账单金额"));
        if (!status)
            return status;
        return totals;
    }
};

Result<std::vector<PayMethod>> readPayMethods(const RecordDb &db)
{
    return PayTableAccess::read(db);
}

Status addPayMethod(RecordDb &db, const QString &name)
{
    return PayTableAccess::add(db, name);
}

Status setPayMethodRetired(RecordDb &db, const QString &name, bool retired)
{
    return PayTableAccess::setRetired(db, name, retired);
}

Status deletePayMethod(RecordDb &db, const QString &name)
{
    return PayTableAccess::remove(db, name);
}

Result<bool> payMethodInUse(const RecordDb &db, const QString &name)
{
    return PayTableAccess::inUse(db, name);
}

// The entry must already have its journal id, as the source is kept under it.
Status writePaymentSource(RecordDb &db, qint64 entry, const PaymentSource &source)
{
    return PayTableAccess::writeSource(db, entry, source);
}

Result<std::vector<qint64>> entriesWithReference(const RecordDb &db, const QString &method, const QString &reference)
{
    return PayTableAccess::withReference(db, method, reference);
}

Result<std::set<std::pair<QString, QString>>> bookedReferences(const RecordDb &db)
{
    return PayTableAccess::booked(db);
}

Status setStatementTotal(RecordDb &db, const QDate &day, const QString &method, Money total)
{
    return PayTableAccess::setTotal(db, day, method, total);
}

// A method without a total for the day is absent from the map, which differs from a total of zero.
Result<std::map<QString, Money>> statementTotals(const RecordDb &db, const QDate &day)
{
    return PayTableAccess::totals(db, day);
}

} // namespace vendrel
