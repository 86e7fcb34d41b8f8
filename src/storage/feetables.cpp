/*
 * Keeps fee classes, prices and household settings in three tables reached through an open
 * RecordDb; the free functions at the end forward to FeeTableAccess. Reads go through select(),
 * where a row that fails its check value or a plausibility test ends the whole read as Damaged.
 * Writes compute vendrel_check in the same statement that stores the row, over the same values in
 * the same order as the reads prove them. ensure() must have made the tables before another write;
 * reading or copying without them gives an empty result or does nothing.
 */
#include "storage/feetables.h"

#include "common/gbk.h"
#include "storage/recordsql.h"

#include <QStringList>
#include <algorithm>

namespace vendrel {

namespace {

// Limits each class:count pair, not their sum: "5:2;6:2" decodes, "5:3" does not.
constexpr qint64 kMaxSecondSets = 2;

// An invalid date is stored as 0 rather than NULL, because a unique index treats NULLs as distinct
// and would then accept several open-start rows for one class.
qint64 dayNumber(const QDate &day)
{
    return day.isValid() ? day.toJulianDay() : 0;
}

// Zero must be caught here: QDate::fromJulianDay(0) would give a valid date, not an open one.
QDate dayOf(qint64 number)
{
    return number == 0 ? QDate() : QDate::fromJulianDay(number);
}

// Second sets as stored: "class:count" pairs joined by ';'.
QByteArray encodeSecondSets(const std::vector<SecondSets> &sets)
{
    // Classes 5 and 7 with counts 1 and 2 become "5:1;7:2"; no sets give empty bytes, which
    // decodeSecondSets() reads back as none.
    QByteArrayList parts;
    for (const SecondSets &set : sets)
        parts << QByteArray::number(set.feeClass) + ':' + QByteArray::number(set.count);
    return parts.join(';');
}

// nullopt means malformed bytes, while an empty vector means no second sets, so the caller can
// tell damage from absence.
std::optional<std::vector<SecondSets>> decodeSecondSets(const QByteArray &bytes)
{
    std::vector<SecondSets> sets;
    if (bytes.isEmpty())
        return sets;
    for (const QByteArray &part : bytes.split(';')) {
        if (part.isEmpty())
            continue;
        const QByteArrayList pair = part.split(':');
        bool okClass = false, okCount = false;
        // A part without exactly one colon leaves both flags false and is refused below, just like
        // one that is not a number.
        const qint64 feeClass = pair.size() == 2 ? pair[0].toLongLong(&okClass) : 0;
        const int count = pair.size() == 2 ? pair[1].toInt(&okCount) : 0;
        if (!okClass || !okCount || count < 0 || count > kMaxSecondSets)
            return std::nullopt;
        sets.push_back({feeClass, count});
    }
    return sets;
}

QString blobText(sqlite3_stmt *s, int col)
{
    const int size = sqlite3_column_bytes(s, col);
    return size == 0 ? QString() : gbk::decode(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, col)), size));
}

} // namespace

// The order matters, as ensure() runs the items one by one and an index needs its table first. The
// unique indexes on (class, day) and (household, day) also carry the ON CONFLICT clauses of the
// writes, which SQLite rejects without a matching unique index.
const std::vector<SideSchemaItem> &feeSchema()
{
    // Ids are rowids: a class is referred to by its id; prices and settings by (owner, day).
    static const std::vector<SideSchemaItem> items = {
        {"table", "fee_class", "fee_class",
         "CREATE TABLE fee_class(id INTEGER PRIMARY KEY, name BLOB NOT NULL, second INTEGER NOT NULL, chk BLOB NOT NULL)"},
        {"index", "fee_class_name", "fee_class", "CREATE UNIQUE INDEX fee_class_name ON fee_class(name)"},
        {"table", "fee_price", "fee_price",
         "CREATE TABLE fee_price(id INTEGER PRIMARY KEY, class INTEGER NOT NULL, day INTEGER NOT NULL,"
         " fen INTEGER NOT NULL, chk BLOB NOT NULL)"},
        {"index", "fee_price_day", "fee_price", "CREATE UNIQUE INDEX fee_price_day ON fee_price(class, day)"},
        {"table", "household_fee", "household_fee",
         "CREATE TABLE household_fee(id INTEGER PRIMARY KEY, household INTEGER NOT NULL, day INTEGER NOT NULL,"
         " class INTEGER NOT NULL, seconds BLOB NOT NULL, relief INTEGER NOT NULL, relief_value INTEGER NOT NULL,"
         " relief_from INTEGER NOT NULL, relief_to INTEGER NOT NULL, note BLOB NOT NULL, chk BLOB NOT NULL)"},
        {"index", "household_fee_day", "household_fee",
         "CREATE UNIQUE INDEX household_fee_day ON household_fee(household, day)"},
    };
    return items;
}

// The fee tables' side of RecordDb.
struct FeeTableAccess {
    // One table answers for all three, since ensure() makes them together in one writeStep.
    static bool hasTables(const RecordDb &db) { return SideTables::hasTable(db, "fee_class"); }

    static Status damaged(const RecordDb &db, const QString &what)
    {
        return Status::error(StatusCode::Damaged,
                             QStringLiteral("无法读取 %1: %2的内容与其校验值不符或不合常理，文件已损坏，不能使用其中的数据")
                                 .arg(db.path(), what));
    }

    // Steps sql (bound to args) and hands each row to take, which says whether the row is sound.
    template <typename Take>
    static Status select(const RecordDb &db, const QByteArray &sql, std::initializer_list<qint64> args,
                         const QString &what, Take take)
    {
        sqlite3_stmt *s = SideTables::bound(db, sql, args);
        if (!s)
            return db.readError();
        int rc;
        bool sound = true;
        // A row refused by take leaves rc at SQLITE_ROW, so sound has to be looked at before rc
        // afterwards.
        while (sound && (rc = sqlite3_step(s)) == SQLITE_ROW)
            sound = take(s);
        // Resetting on every outcome keeps the statement from holding its read open; rc already
        // has the result.
        sqlite3_reset(s);
        // The low byte is the primary code, so extended codes count as well: SQLITE_CORRUPT_INDEX
        // is 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
        if (!sound || (rc & 0xff) == SQLITE_CORRUPT)
            return damaged(db, what);
        return rc == SQLITE_DONE ? Status() : db.readError();
    }

    static Result<FeeTables> read(const RecordDb &db, std::optional<qint64> household)
    {
        FeeTables tables;
        if (!hasTables(db))
            return tables;
        const QString classesWhat = QStringLiteral("收费类别");
        // No code reads the vendrel_verified column; selecting it is what makes SQLite prove each
        // row and fail the step on a mismatch.
        Status s = select(db, "SELECT id, name, second, vendrel_verified(chk, id, name, second) FROM main.fee_class ORDER BY id",
                          {}, classesWhat, [&](sqlite3_stmt *st) {
                              tables.classes.push_back({sqlite3_column_int64(st, 0), blobText(st, 1), sqlite3_column_int(st, 2) != 0});
                              return true;
                          });
        if (!s)
            return s;
        s = select(db,
                   "SELECT class, day, fen, vendrel_verified(chk, class, day, fen) FROM main.fee_price ORDER BY class, day",
                   {}, QStringLiteral("收费标准"), [&](sqlite3_stmt *st) {
                       const qint64 fen = sqlite3_column_int64(st, 2);
                       // The row is added before its range is judged; that is harmless because a
                       // refusal makes read() return the error and drop tables.
                       tables.prices.push_back({sqlite3_column_int64(st, 0), dayOf(sqlite3_column_int64(st, 1)), Money::fromFen(fen)});
                       return fen >= 0 && fen <= Money::kMaxStorableFen;
                   });
        if (!s)
            return s;
        // One string serves as select list and as the proof's arguments. Its order fixes the
        // column numbers 0 to 8 used below and must stay that of ?1 to ?9 in setHousehold(), or
        // sound rows would read as damaged.
        const QByteArray columns = "household, day, class, seconds, relief, relief_value, relief_from, relief_to, note";
        // One household's rows come by the index in their order; all of them come in
        // the table's own order, read front to back, and are sorted here.
        const QByteArray sql = "SELECT " + columns + ", vendrel_verified(chk, " + columns + ") FROM main.household_fee"
                               + (household ? " WHERE household = ?1 ORDER BY household, day" : "");
        s = select(db, sql, household ? std::initializer_list<qint64>{*household} : std::initializer_list<qint64>{},
                   QStringLiteral("用户收费设置"), [&](sqlite3_stmt *st) {
                       HouseholdFee fee;
                       fee.household = sqlite3_column_int64(st, 0);
                       fee.from = dayOf(sqlite3_column_int64(st, 1));
                       fee.mainClass = sqlite3_column_int64(st, 2);
                       // fromRawData() does not copy, and SQLite's pointer lasts only until the
                       // next step; the pairs are turned into numbers before that.
                       std::optional<std::vector<SecondSets>> sets = decodeSecondSets(QByteArray::fromRawData(
                           static_cast<const char *>(sqlite3_column_blob(st, 3)), sqlite3_column_bytes(st, 3)));
                       const int kind = sqlite3_column_int(st, 4);
                       fee.relief = {ReliefKind(kind), sqlite3_column_int64(st, 5), dayOf(sqlite3_column_int64(st, 6)),
                                     dayOf(sqlite3_column_int64(st, 7)), blobText(st, 8)};
                       // The bound on value depends on the kind: 100 passes as a Share but 101
                       // does not, while a Fixed price may go up to kMaxStorableFen. A kind
                       // outside the enum is refused here too, after the cast above.
                       const bool plausible = sets && kind >= 0 && kind <= int(ReliefKind::Share) && fee.relief.value >= 0
                                              && (fee.relief.kind != ReliefKind::Share || fee.relief.value <= 100)
                                              && (fee.relief.kind != ReliefKind::Fixed || fee.relief.value <= Money::kMaxStorableFen);
                       if (sets)
                           fee.secondSets = std::move(*sets);
                       tables.households.push_back(std::move(fee));
                       return plausible;
                   });
        if (!s)
            return s;
        // An invalid from compares below every valid QDate, so the open-start setting comes first,
        // as day 0 does in the indexed query.
        if (!household)
            std::sort(tables.households.begin(), tables.households.end(), [](const HouseholdFee &a, const HouseholdFee &b) {
                return a.household != b.household ? a.household < b.household : a.from < b.from;
            });
        return tables;
    }

    static Status write(RecordDb &db, const QByteArray &sql, const std::vector<QVariant> &args)
    {
        return db.writeStep(false, [&] { return db.run(sql, args); });
    }

    static Status ensure(RecordDb &db, Money standardFee)
    {
        // Existing tables are left alone, so a later call with another standardFee does not change
        // the stored price.
        if (hasTables(db))
            return {};
        return db.writeStep(true, [&]() -> Status {
            for (const SideSchemaItem &item : feeSchema())
                if (Status s = db.exec(item.sql); !s)
                    return db.writeError();
            // The id is given explicitly because HouseholdFee::mainClass defaults to
            // kStandardClass and must find this row.
            if (Status s = db.run("INSERT INTO main.fee_class(id, name, second, chk) VALUES(?1, ?2, 0, vendrel_check(?1, ?2, 0))",
                                  {kStandardClass, gbk::encodeLossy(kStandardClassName)});
                !s)
                return s;
            return setPriceRow(db, {kStandardClass, QDate(), standardFee});
        });
    }

    // Has no writeStep of its own, so that ensure() can call it inside its step; setPrice() wraps
    // it for single use. On a repeated (class, day) the new chk must replace the old along with
    // fen, or the next read would fail its proof.
    static Status setPriceRow(RecordDb &db, const FeePrice &price)
    {
        return db.run("INSERT INTO main.fee_price(class, day, fen, chk) VALUES(?1, ?2, ?3, vendrel_check(?1, ?2, ?3))"
                      " ON CONFLICT(class, day) DO UPDATE SET fen = excluded.fen, chk = excluded.chk",
                      {price.feeClass, dayNumber(price.from), price.price.fen()});
    }

    static Status setPrice(RecordDb &db, const FeePrice &price)
    {
        return db.writeStep(false, [&] { return setPriceRow(db, price); });
    }

    static Result<qint64> addClass(RecordDb &db, const QString &name, bool secondSet)
    {
        Result<QByteArray> bytes = gbk::encode(name);
        if (!bytes)
            return bytes.status();
        // The lookup compares the encoded bytes, the form in which names are stored, and exists to
        // give a message naming the class; the unique index on name backs it up.
        RecordDb::Statement *taken = db.statement("SELECT 1 FROM main.fee_class WHERE name = ?1");
        if (!taken)
            return db.readError();
        sqlite3_stmt *s = taken->reset();
        sqlite3_bind_blob(s, 1, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
        const bool exists = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_reset(s);
        if (exists)
            return Status::error(StatusCode::RefusedInput, QStringLiteral("已有名为“%1”的收费类别").arg(name));
        qint64 id = 0;
        Status status = db.writeStep(false, [&]() -> Status {
            // The check value covers the id, which is not known before the insert. The subquery
            // works out the one SQLite will assign, the highest plus one: with ids 1 and 4 stored,
            // both give 5.
            if (Status w = db.run("INSERT INTO main.fee_class(name, second, chk)"
                                  " VALUES(?1, ?2, vendrel_check((SELECT ifnull(max(id), 0) + 1 FROM main.fee_class), ?1, ?2))",
                                  {*bytes, qint64(secondSet)});
                !w)
                return w;
            // Read inside the step, before another insert on this connection can change it.
            id = sqlite3_last_insert_rowid(db.m_db);
            return {};
        });
        if (!status)
            return status;
        return id;
    }

    static Status setHousehold(RecordDb &db, const HouseholdFee &fee)
    {
        // Encoding the note comes first, so a failure there returns before anything is written.
        Result<QByteArray> note = gbk::encode(fee.relief.note);
        if (!note)
            return note.status();
        return write(db,
                     "INSERT INTO main.household_fee(household, day, class, seconds, relief, relief_value, relief_from,"
                     " relief_to, note, chk) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9,"
                     " vendrel_check(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))"
                     " ON CONFLICT(household, day) DO UPDATE SET class = excluded.class, seconds = excluded.seconds,"
                     " relief = excluded.relief, relief_value = excluded.relief_value, relief_from = excluded.relief_from,"
                     " relief_to = excluded.relief_to, note = excluded.note, chk = excluded.chk",
                     {fee.household, dayNumber(fee.from), fee.mainClass, encodeSecondSets(fee.secondSets),
                      qint64(fee.relief.kind), fee.relief.value, dayNumber(fee.relief.from), dayNumber(fee.relief.to), *note});
    }

    static Status copyTo(const RecordDb &db, const QString &mainPath)
    {
        if (!hasTables(db))
            return {};
        auto &self = const_cast<RecordDb &>(db); // attaching another file changes nothing of db
        if (!SideTables::attach(self, mainPath, "feecopy"))
            return Status::error(StatusCode::Io, QStringLiteral("无法写入 %1").arg(mainPath));
        // One transaction makes the copy all or nothing. db must not have a transaction open
        // already, since SQLite refuses a nested BEGIN.
        const QByteArray script = "BEGIN IMMEDIATE;" + SideTables::copyIn(feeSchema(), "feecopy") + "COMMIT;";
        Status status = self.exec(script);
        if (!status) {
            // The message is taken before ROLLBACK runs on the same connection, and the rollback
            // comes before the detach because SQLite does not detach a database in use by a
            // transaction.
            status = Status::error(StatusCode::Io, QStringLiteral("无法写入 %1: %2").arg(mainPath, status.message()));
            (void)self.exec("ROLLBACK");
        }
        self.detachAll({"feecopy"});
        return status;
    }
};

bool hasFeeTables(const RecordDb &db)
{
    return FeeTableAccess::hasTables(db);
}

Result<FeeTables> readFeeTables(const RecordDb &db, std::optional<qint64> household)
{
    return FeeTableAccess::read(db, household);
}

Status ensureFeeTables(RecordDb &db, Money standardFee)
{
    return FeeTableAccess::ensure(db, standardFee);
}

Result<qint64> addFeeClass(RecordDb &db, const QString &name, bool secondSet)
{
    return FeeTableAccess::addClass(db, name, secondSet);
}

Status setFeePrice(RecordDb &db, const FeePrice &price)
{
    return FeeTableAccess::setPrice(db, price);
}

Status setHouseholdFee(RecordDb &db, const HouseholdFee &fee)
{
    return FeeTableAccess::setHousehold(db, fee);
}

Status copyFeeTablesTo(const RecordDb &db, const QString &mainPath)
{
    return FeeTableAccess::copyTo(db, mainPath);
}

} // namespace vendrel
