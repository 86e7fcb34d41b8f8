#pragma once
// The record database: a pair of files, the main file (.kvf) with the field list,
// creation time and records, and the memo file (.edt) with the memo texts.
// Both are SQLite databases opened together, so one commit covering both is atomic.
//
// Records are addressed by 1-based position in file order; deleting a record moves
// the later ones up by one. A handle keeps a current record, like a cursor.
//
// One thread per handle: a handle, and everything read through it, is used by
// one thread at a time. Its SQLite connection is opened without SQLite's own
// mutexes (SQLITE_OPEN_NOMUTEX); handles used on different threads are independent.

#include "common/functionref.h"
#include "common/progress.h"
#include "common/result.h"
#include "storage/field.h"

#include <QDateTime>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vendrel {

// (field number, value) pairs for add and modify; fields not named stay as they are
// (modify) or empty (add). Values: QString for text and memo, QByteArray for bytes,
// numbers as int/qlonglong/double, QDateTime for dates.
using FieldValues = std::vector<std::pair<int, QVariant>>;

class RecordDb;
// Decides whether a copy or sort takes the record that is current on db.
using RecordCondition = std::function<bool(const RecordDb &db)>;

enum class ShareMode { Shared, Exclusive };

// What an open checks of the files. Every open checks what costs little: both
// files are there, are SQLite files of whole pages as their headers say, hold
// only the program's own tables and indexes, carry the same pair identity and a
// field list that matches the records table. Integrity adds SQLite's integrity
// check, which reads every page and proves every index against its table, and
// proves every record, memo text and journal entry against its check value (on
// connections and cores of their own, beside SQLite's check): for a pair as it
// first comes into the program (start, import, restore, backup check). A handle
// so opened reads without proving again.
// Header is for opening again a pair this operation has just checked or written
// itself; its reads prove what they read.
enum class OpenCheck { Integrity, Header };

// Where a copy of one record was taken from: the identity of the pair and the
// household's id there, which stays with the household through sorts, copies,
// backups and transfers (households added from elsewhere get new ones).
struct RecordOrigin {
    QByteArray pair;
    qint64 record = 0; // 0: none
    bool operator==(const RecordOrigin &) const = default;
};

class RecordDb {
public:
    ~RecordDb();
    RecordDb(const RecordDb &) = delete;
    RecordDb &operator=(const RecordDb &) = delete;

    // Main file path "x/name.kvf" -> memo file "x/name.edt".
    static QString memoPathFor(const QString &mainPath);

    // Deletes both files of a pair, with any journal or pending swap left beside
    // them (which must never reach a new pair of that name); true when none is left.
    static bool removeFiles(const QString &mainPath);
    // Writes both files with no records. An existing pair of that name is replaced.
    static Status create(const QString &mainPath, const FieldList &fields, const QDateTime &created);
    // Opens an existing pair, first finishing a swap into it that a crash
    // interrupted and rolling back a transaction a crash left. Exclusive holds a
    // lock until close: a second opener (this or another process) gets an error,
    // and a file that cannot be written is refused. Missing, damaged (truncated,
    // failing the integrity check) or mismatched files give an error naming the
    // file and are left exactly as they are; nothing is created or repaired over them.
    static Result<std::unique_ptr<RecordDb>> open(const QString &mainPath, ShareMode mode = ShareMode::Shared,
                                                  OpenCheck check = OpenCheck::Integrity);

    // For a pair that comes from elsewhere, before it is copied or opened: both
    // files are SQLite files, whole pages as their headers say and nothing after
    // the last page, and neither is mostly unused pages (more than half of a file,
    // above 1 MB). Reads only the first bytes of each file, whatever its size.
    static Status checkIncoming(const QString &mainPath);

    QString path() const { return m_path; }
    QDateTime created() const { return m_created; }
    // A pair taken into this office from elsewhere counts as made here when it
    // came; the records and the change counter stay as they are.
    Status setCreated(const QDateTime &created);
    // The identity both files of a pair carry; a copy gets a new one.
    QByteArray pairIdentity() const { return m_pairId; }
    // Moves forward with every committed change and survives close and reopen; a
    // rollback leaves it. A cache built from this pair is current only while the
    // identity and this counter are what it was built from. -1 when it cannot be
    // read (readStatus() says why).
    qint64 changeCounter() const;
    int fieldCount() const { return int(m_fields.size()); }
    // 1-based; an invalid number gives an empty definition.
    FieldDef field(int k) const;
    const FieldList &fields() const { return m_fields; }
    int fieldNumber(const QString &name) const; // 0 when there is no such field
    int recordCount() const { return int(m_rowids.size()); }

    // Whether the pair has household ids and check values: every record carries
    // one over its stored fields, every memo text one over its text, every
    // journal entry one over its own and its predecessor's; reads prove them
    // until the handle has proved the whole pair (an Integrity open,
    // readEveryRecord; the records alone also by reading them all in order),
    // and a value that does not match is a read error naming the household or
    // the entry. What this program writes through any handle
    // carries its right check value. A pair written before them is read as it is (its record ids standing in for
    // household ids) until upgradeFormat() gives it both.
    bool hasCheckValues() const { return m_checked; }
    // Gives a pair from before household ids and check values both, in one
    // transaction with whatever alsoInTransaction writes (its journal entry).
    Status upgradeFormat(FunctionRef<Status()> alsoInTransaction);

    // This pair and the current record's household (unset past the end).
    RecordOrigin currentOrigin() const;
    // The origin a copy was stamped with (unset when it never was); a stored
    // origin that cannot be read is a read error.
    RecordOrigin origin() const;
    // Stamps the pair as a copy of one record; part of the caller's transaction.
    Status setOrigin(const RecordOrigin &origin);

    // Cursor. Positions run 1..recordCount(); recordCount()+1 is past the end.
    void first();
    void skip(int n = 1);
    bool atEnd() const;
    int recNo() const { return m_pos; }
    bool go(int recNo); // false (and past the end) for a number outside 1..count

    // Current record's field k. Never-written fields read as the empty value of
    // their type: "" / 0 / 0.0 / the empty date / empty bytes. Past the end or a bad
    // field number reads as an empty value too. So does a record that cannot be
    // read, and readStatus() then holds the error.
    QVariant value(int k) const;
    QString text(int k) const;      // text and memo fields; others as text
    double number(int k) const;     // int and float fields
    QDateTime date(int k) const;
    QByteArray bytes(int k) const;

    // The first read error since open: a damaged page, a memo text that is not
    // there, a stored value of the wrong form or one no write would store (see
    // add()), which is named with its record and field.
    // A value read after it may be empty for that reason alone, so a caller
    // that shows or uses values checks it after reading. It stays for the life of
    // the handle, and every write and commit is refused while it holds an error:
    // nothing computed from a value that could not be read is ever stored.
    const Status &readStatus() const { return m_readStatus; }
    // Reads every field of every record, memo texts included, as a reader would:
    // the first value that cannot be read (a missing memo text, a value of the
    // wrong type, a damaged page) is the error, and readStatus() keeps it. The
    // cursor is back where it was.
    Status readEveryRecord();

    // Projected reads: only the named fields of every record, in file order, with
    // one query and no row of every field. Each value reads as value() gives it.
    // visit is called once per record (the cursor stays where it is) and returns
    // false to stop early. A value that cannot be read is the error, and
    // readStatus() keeps it; so is a record changed behind this handle's back.
    //   db.scan({sub::Name, sub::Address}, [&](const RecordDb::ScanRow &row) {
    //       use(row.recNo(), row.text(0), row.text(1)); // 0, 1: places in the list
    //       return true;
    //   });
    class ScanRow;
    Status scan(const QList<int> &fields, const std::function<bool(const ScanRow &)> &visit) const;

    // Each write lands whole or not at all. A value that does not fit its field (a
    // text longer than its length in GBK bytes, a character GBK cannot carry, a
    // number out of range, a text that is no date, a date outside 1900 to 2199, an
    // amount beyond what a single holds to the fen) is refused and nothing is written.
    Status add(const FieldValues &values = {}); // the new record becomes current
    Status modify(const FieldValues &values);   // the current record
    Status appendMemo(int k, const QString &text);
    Status removeCurrent(); // the record after it becomes current

    // Write the records meeting the condition (all when empty) into a new pair at
    // mainPath, in file order, with the named fields in the given order (all fields
    // when none are named). An existing file is replaced, also when none qualifies,
    // unless it (or its memo file) belongs to a pair open in this process.
    // The cursor is back on the record it was on when the call returns.
    Status copyTo(const QString &mainPath, const QDateTime &created,
                  const RecordCondition &condition = {}, const QStringList &fieldNames = {});
    // As copyTo, ordered by one field (stable). Texts compare in GBK byte order
    // unless a collator is given.
    using TextLess = std::function<bool(const QString &, const QString &)>;
    Status sortTo(const QString &mainPath, const QDateTime &created, const QString &sortField,
                  bool descending = false, const RecordCondition &condition = {},
                  const QStringList &fieldNames = {}, const TextLess &textLess = {});
    // Writes at mainPath the whole pair ordered by sortField (stable, texts in GBK
    // byte order): the records renumbered from 1, and the rest of this pair as it
    // is (its identity, creation time, journal and field indexes) with the change
    // count one up. Replacing this pair by it (replacePair) is the sort done in
    // place, without rewriting the live files. progress hears how far the copy has
    // come; a cancel stops it (Cancelled) and leaves whatever it wrote at mainPath.
    Status writeSortedTwin(const QString &mainPath, const QString &sortField, const Progress &progress = {});
    // As copyTo and sortTo, for the records at the given positions (ascending), as
    // a scan() chose them.
    Status copyPositionsTo(const QString &mainPath, const QDateTime &created, const std::vector<int> &positions,
                           const QStringList &fieldNames = {});
    Status sortPositionsTo(const QString &mainPath, const QDateTime &created, const QString &sortField,
                           bool descending, const std::vector<int> &positions, const QStringList &fieldNames = {},
                           const TextLess &textLess = {});
    // Positions, in file order, of the records whose fields hold the given values
    // (an empty text matches a never-written one). The first named field is looked
    // up through an index kept in the main file, made on first use, so the records
    // are found without reading them all; other readers of the file ignore it.
    Result<std::vector<int>> findEqual(const FieldValues &equal);
    // Makes the index findEqual uses for field k now, if the file lacks it, so a
    // first look-up does not pay for it.
    Status indexField(int k);
    // Over the records whose text field k is not empty: how many, and for each of
    // amountFields the sum of its stored singles each rounded to the fen, as whole
    // fen. Summed inside SQLite, without reading the records one by one.
    struct AmountTotals {
        int records = 0;
        std::vector<qint64> fen; // in the order of amountFields
    };
    Result<AmountTotals> amountTotals(int k, const std::vector<int> &amountFields) const;
    // Append every record of other (same field names are matched, others left empty).
    Status appendFrom(const RecordDb &other);
    // Replace every record by those of other in one atomic commit; the pair keeps its
    // identity and creation time.
    Status replaceContentFrom(const RecordDb &other);

    // Several record operations as one commit. Nested calls are not supported. A
    // commit that fails rolls everything back; a rollback restores the record
    // count and the cursor. After an error SQLite could not recover within the
    // transaction, further writes are refused and commit reports the loss.
    Status beginTransaction();
    Status commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // A transaction that rolls back when it goes out of scope uncommitted:
    //   RecordDb::Transaction t(db);
    //   if (!t.status()) return t.status();
    //   ... writes ...
    //   return t.commit();
    class Transaction {
    public:
        explicit Transaction(RecordDb &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

        // Whether the transaction began; writes go ahead only when it did.
        const Status &status() const { return m_begun; }
        Status commit();

    private:
        RecordDb &m_db;
        Status m_begun;
        bool m_open = false;
    };

    // For one piece of work that writes many records, an import say: while it
    // lives, SQLite's page cache grows with the file (64 bytes a record, up to
    // 64 MB), so that rows spread over the indexes do not read the same pages
    // from the file again and again. Begin it before the transaction.
    class BulkWork {
    public:
        explicit BulkWork(RecordDb &db);
        ~BulkWork();
        BulkWork(const BulkWork &) = delete;
        BulkWork &operator=(const BulkWork &) = delete;

    private:
        RecordDb &m_db;
        QByteArray m_cacheSize; // as it was
    };

private:
    friend Status finishPendingSwaps(const QString &toMain, OpenCheck incomingCheck);
    friend struct JournalAccess;
    friend struct FeeTableAccess;
    friend struct PayTableAccess;
    friend struct SideTables;
    RecordDb() = default;
    struct Statement;
    // Stored column values of one record, then its household id and check value.
    using Row = std::vector<QVariant>;

    // Lifecycle and schema (recorddb.cpp).
    // open() without finishing a swap; the memo file may be given (a swap half done).
    static Result<std::unique_ptr<RecordDb>> openPair(const QString &mainPath, const QString &memoPath,
                                                      ShareMode mode, OpenCheck check);
    Status load(ShareMode mode, OpenCheck check);
    Status attachMemo(ShareMode mode);
    QByteArray enlargeCache();
    Status refuseUnusable(ShareMode mode) const;
    Result<int> checkSchema(const QByteArray &schema, const QString &file, bool *checked) const;
    void prepareRecordSql();
    QByteArray memoSelectSql() const;
    // An SQL expression, 1 when the record (columns prefixed by prefix) matches its check value.
    QByteArray recordCheckSql(const QByteArray &prefix = {}) const;
    bool recordsProved() const { return m_proved || m_recordsProved; }
    // The same for a read: 1 once every record is proved.
    QByteArray readCheckSql(const QByteArray &prefix = {}) const;
    QString nameIn(const Row &row) const;
    Status recordDamaged(int pos, const QString &name) const;
    Status damageAt(int pos) const;
    // The household id of a record as SQL (prefix names the table).
    QByteArray householdSql(const QByteArray &prefix = {}) const;
    // The record's check value as SQL, failing its statement as damaged where the
    // record does not match it.
    QByteArray verifiedSql(const QByteArray &prefix) const;
    // A memo text's check value as SQL over memo's columns, proving the stored one where there is one.
    QByteArray memoCheckSql() const;
    // The first record that does not match its check value, as a read error;
    // NotFound when every record matches.
    Status firstDamage() const;
    // After a statement failed as damaged: the record that is, or the file.
    Status damageFound() const;
    QByteArray recordProofSql(const QByteArray &table, const QByteArray &where = {}) const;
    static QByteArray memoProofSql(const QByteArray &table);
    Status proveRecordsAndMemos();
    Status checkMemoTexts() const;
    Status memoDamaged(qint64 id) const;
    Status loadSchema(int recordColumns);
    Status loadRowids();
    // memoCheckedBeside: the memo file's integrity check ran on a connection of its own.
    Status checkFiles(OpenCheck check, bool memoCheckedBeside = false);
    Statement *statement(const QByteArray &sql) const;
    Status exec(const QByteArray &sql);
    Status setDurable(const QByteArray &schema, const QString &file);
    Status sqlError(const QString &what) const;
    Status readError(const QString &file = {}) const;
    Status writeError() const;
    Status damaged(const QString &file = {}) const;
    void noteReadError(const Status &error) const;

    // Reading (recorddb.cpp).
    const Row *currentRow() const { return rowAt(m_pos); }
    // The row at pos when it is cached, without reading it.
    const Row *cachedRow(int pos) const
    {
        return m_cacheStart > 0 && pos >= m_cacheStart && pos < m_cacheStart + int(m_cache.size())
                   ? &m_cache[size_t(pos - m_cacheStart)]
                   : nullptr;
    }
    const Row *rowAt(int pos) const;
    void fetchRows(int firstPos, int count) const;
    QVariant valueOf(int k, const QVariant &raw, int pos = 0) const;
    QString recordLabel(int pos) const;
    QDateTime dateOf(qint64 stored) const;
    QByteArray dateGbkText(qint64 stored) const;
    void forgetCache() const;
    Result<QByteArray> memoBytes(qint64 id) const;
    bool everyValueFits() const;

    // Writing and transactions (recordwrite.cpp).
    Result<QVariant> toStored(int k, const QVariant &value) const;
    Status run(const QByteArray &sql, const std::vector<QVariant> &args);
    Result<qint64> insertMemo(const QByteArray &gbkText);
    Status insertRecord(qint64 id, const Row &values);
    bool recordExists(qint64 id) const;
    using FieldChange = std::pair<int, QVariant>; // field number, stored value
    // How a change makes the record's new check value.
    enum class CheckForm { None, FromRow, InStatement, Proved };
    Statement *updateStatement(std::span<const FieldChange> changes, CheckForm form);
    enum class Counting { Change, NoChange };
    Status writeStep(bool severalStatements, FunctionRef<Status()> work,
                     Counting counting = Counting::Change);
    Status countChange();
    bool transactionLost() const;
    Status lostTransaction() const;
    void resyncAfterRollback();

    // Copy, sort, append, replace (recordcopy.cpp).
    // The chosen records as SQL over main.records AS r (chosen()).
    struct Chosen {
        QByteArray from;  // FROM clause
        QByteArray order; // ORDER BY clause
        // Bound to ?1: a JSON array of ids, or (mask) one byte per id of the range,
        // 1 where the record is chosen; empty: nothing to bind.
        QByteArray ids;
        bool mask = false;
        qint64 low = 0, high = 0; // the range of ids bound to ?2 and ?3; 0: none
        qint64 count = 0;
        void bind(sqlite3_stmt *s) const;
    };
    Chosen chosen(const std::vector<int> &positions, const QByteArray &sqlOrder = {}) const;
    std::vector<int> allPositions() const;
    std::vector<int> qualifying(const RecordCondition &condition);
    Result<QList<int>> resolveFields(const QStringList &fieldNames) const;
    QList<int> sourceFieldsIn(const RecordDb &other) const;
    bool carriesUnchanged(const RecordDb &other, const QList<int> &sourceFields) const;
    Status writeSelection(const QString &mainPath, const QDateTime &created, const Chosen &chosen,
                          const QList<int> &fieldNos);
    bool attachPair(const QString &mainPath, const char *schema, const char *memoSchema);
    Status copyAttached(const QString &mainPath, const Chosen &chosen, const QList<int> &fieldNos);
    Status copyMemoTexts(const char *toMemo, const char *fromMemo, const QByteArray &records,
                         const QByteArray &column, qint64 offset, const RecordDb &from);
    std::optional<Status> appendAttached(const RecordDb &other, const QList<int> &sourceFields, bool replacing);
    void detachAll(std::initializer_list<const char *> schemas);
    Status carryPairTo(const QString &mainPath);
    Status copyThroughHandle(const QString &mainPath, const Chosen &chosen, const QList<int> &fieldNos);
    // Whether copied records keep their household ids (a copy of the same
    // households) or get new ones (households added from elsewhere).
    enum class Households { Carried, New };
    Status insertFrom(const RecordDb &source, const Chosen &chosen, const QList<int> &sourceFields, qint64 firstId,
                      Households households);
    Status bindCarried(sqlite3_stmt *insert, int k, const RecordDb &source, int sourceField, sqlite3_stmt *read,
                       int col, int memoCol);
    QByteArray sqlOrder(int key, bool descending, bool collated) const;
    Result<std::vector<int>> sortedPositions(std::vector<int> positions, int key, bool descending,
                                             const TextLess &textLess);

    // Projected reads (recordscan.cpp).
    bool inRange(int k) const { return k >= 1 && k <= fieldCount(); }

    // Finding records by value (recordfind.cpp).
    int positionOfId(qint64 id) const;

    QString m_path;
    QString m_memoPath;
    QStringList m_registeredFiles; // this pair's files in the list of the process's open files
    sqlite3 *m_db = nullptr;
    QDateTime m_created;
    QByteArray m_pairId;
    bool m_checked = true; // the pair has household ids and check values
    bool m_proved = false; // every record, memo text and journal entry proved against its check value
    // Every record proved, by reading them all in order through the cursor; what
    // this program writes through any handle carries its right check value.
    mutable bool m_recordsProved = false;
    mutable int m_provedThrough = 0; // records 1..this proved so far by that reading
    FieldList m_fields;
    QByteArray m_insertSql; // a whole record, id first
    QByteArray m_selectSql; // whole records from an id on, in file order
    std::vector<qint64> m_rowids; // record ids in file order: position p is m_rowids[p - 1]
    int m_pos = 1;
    bool m_inTransaction = false;
    mutable Status m_readStatus;
    mutable std::unordered_map<QByteArray, std::unique_ptr<Statement>> m_statements; // by SQL text
    // By the fields they set (ascending) and how they make the check value.
    std::vector<std::pair<std::pair<std::vector<int>, CheckForm>, Statement *>> m_updates;
    // While qualifying() asks a condition about a record: the record, read from
    // one pass over the file, so that the condition reads only the fields it uses.
    const ScanRow *m_conditionRow = nullptr;
    mutable int m_cacheStart = 0; // position of the first cached row; 0 = nothing cached
    mutable std::vector<Row> m_cache;
    // Decoded dates by stored value: a local date-time is costly to build, and
    // the same few dates recur in every record.
    mutable std::unordered_map<qint64, QDateTime> m_dates;
    mutable std::unordered_map<qint64, QByteArray> m_dateTexts; // the same, as GBK text
};

// One record of a scan(): field fields[i] of the scan is place i here.
class RecordDb::ScanRow {
public:
    int recNo() const { return m_pos; }
    // The record's household id (RecordDb::currentOrigin().record).
    qint64 household() const;
    QString text(int i) const;
    double number(int i) const;
    QDateTime date(int i) const;
    QByteArray bytes(int i) const;
    QVariant value(int i) const;
    // text() in GBK: a text field's stored bytes as they are, without decoding.
    QByteArray gbkText(int i) const;

private:
    friend class RecordDb;
    ScanRow(const RecordDb &db, sqlite3_stmt *stmt, const QList<int> &fields) : m_db(db), m_stmt(stmt), m_fields(fields) {}
    int column(int i) const { return i + 1; } // after the id
    const RecordDb &m_db;
    sqlite3_stmt *m_stmt;
    const QList<int> &m_fields;
    int m_pos = 0;
};

// A crash-safe swap of a whole pair: fromMain's pair takes the place of toMain's.
// Both pairs must be closed. The intent is written durably first; an interrupted
// swap is finished by finishPendingSwaps(), which RecordDb::open runs too.
// fromMain's pair is opened with the given check first (Header when the caller
// has just checked it whole); the pair it replaces, and the pairs opened again
// within the swap, get the header checks.
Status replacePair(const QString &fromMain, const QString &toMain, OpenCheck fromCheck = OpenCheck::Integrity);
Status finishPendingSwaps(const QString &toMain, OpenCheck incomingCheck = OpenCheck::Integrity);
// Whether a swap into toMain has begun and is not finished: the next open of
// toMain finishes it, so the pair it replaces is as good as gone.
bool swapPending(const QString &toMain);

} // namespace vendrel
