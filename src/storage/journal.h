#pragma once
// The journal: an append-only table beside the records in the main file of the
// subscriber pair. Every money event and every action that changes the books or
// the data is one entry, written in the same transaction as the change it
// records, so the two land together or not at all; and because it lives in the
// pair, it travels with every backup, floppy copy and import.
//
// Entries are never changed or deleted. The table is made on the first write; a
// pair without one simply has an empty journal.

#include "common/money.h"
#include "common/result.h"
#include "storage/paymethods.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace vendrel {

class RecordDb;

// Stored as these numbers: never renumber one.
enum class JournalKind : int {
    Cash = 1,
    Annual = 2,
    Settlement = 3,     // a 多户 receipt settling the arrears
    Undo = 4,           // 取消交费
    Reversal = 5,       // 冲正
    RolloverCharge = 6, // one household charged by the monthly rollover
    NewYearReset = 7,   // one household's year total and installation fee cleared
    Suspension = 8,
    Reopening = 9,
    Add = 20,
    Modify = 21,
    Delete = 22,
    RolloverRun = 23,
    NewYearRun = 24,
    Settings = 25,
    Backup = 26,
    FloppyExport = 27,
    FloppyImport = 28,
    SortByAddress = 29,
    DayClosing = 30,
    Restore = 31,
    Import = 32,
    FormatUpgrade = 33, // household ids and check values given to a pair from before them
    FeeSettings = 34,   // fee classes, prices, a household's or a batch's fee settings
    PayMethods = 35,    // a payment method added, retired, brought back or deleted
};

struct JournalEntry {
    qint64 id = 0; // given by the append
    QDateTime time;
    QString role;
    JournalKind kind = JournalKind::Cash;
    // The household: its id (RecordDb::currentOrigin().record, which stays with
    // it through sorts, copies and transfers), its position then, its name and
    // user number. 0 when the entry is about no one household.
    qint64 household = 0;
    int recordNo = 0;
    QString name;
    QString userNumber;
    Money amount; // money in (a reversal or undo: negative)
    int months = 0;
    QDateTime paidUntilBefore, paidUntilAfter;
    Money arrearsBefore, arrearsAfter;
    Money yearTotalBefore, yearTotalAfter;
    QDateTime rolloverBefore, rolloverAfter;
    qint64 receipt = 0;  // receipt number, 0: none
    qint64 reverses = 0; // the entry a reversal or undo takes back
    QString detail;      // reason, changed fields, counts: what the entry says in words
    PaymentSource source; // how the money came (kept beside the entry)
    // The identity of the pair an entry was first written in, when that is not
    // this office's: entries that came in with another office's data.
    QByteArray origin;

    bool operator==(const JournalEntry &) const = default;
};

// Appends entry on db (joining the caller's transaction, else in one of its own)
// and sets its id. Writes are refused like every write of db after a read error.
Status appendJournal(RecordDb &db, JournalEntry &entry);
// The same for many entries at once (a rollover's), one prepared statement for all.
Status appendJournal(RecordDb &db, std::vector<JournalEntry> &entries);

// Entries in the order they were written.
Result<std::vector<JournalEntry>> journalOfDay(const RecordDb &db, const QDate &day);
Result<std::vector<JournalEntry>> journalOfHousehold(const RecordDb &db, qint64 household);
// Entries of the days from to to, both included.
Result<std::vector<JournalEntry>> journalBetween(const RecordDb &db, const QDate &from, const QDate &to);
Result<std::vector<JournalEntry>> journalOfRole(const RecordDb &db, const QString &role, const QDate &from,
                                                const QDate &to);
// Entries about the household after the entry id (later ones only).
Result<std::vector<JournalEntry>> journalAfter(const RecordDb &db, qint64 household, qint64 afterId);
// One entry; NotFound when there is none of that id.
Result<JournalEntry> journalEntry(const RecordDb &db, qint64 id);
// The entries that take back the entry id (a reversal or an undo).
Result<std::vector<JournalEntry>> journalTakingBack(const RecordDb &db, qint64 id);
// The latest entry of an action kind (Add and later), none when there is none.
Result<std::optional<JournalEntry>> lastJournalOfKind(const RecordDb &db, JournalKind kind);
// The highest receipt number in the journal, 0 when there is none.
Result<qint64> lastJournalReceipt(const RecordDb &db);

// Proves every entry against its check value and its predecessor's; the first
// that does not match is the error, naming the entry and the file.
Status checkJournal(const RecordDb &db);
// What a proof of every entry reads on a connection of the main file's own,
// each entry proved after its predecessor's check value: the id, the columns
// 1..last its check value is over, the check value. Empty when the pair has no
// journal (or no check values).
struct JournalProofQuery {
    QByteArray sql;
    int last = 0;
};
JournalProofQuery journalProofQuery(const RecordDb &db);
// For a pair from before check values, inside its upgrade's transaction.
Status addJournalCheckValues(RecordDb &db);

// Gives the closed pair at incomingMain, about to take db's place (a floppy
// import, a restore), db's journal, so that the office's history stays: db's
// entries as they are, then those of the incoming pair that db's journal does
// not hold (a backup of this office brings none), marked with the identity of
// the pair they came in and chained on after db's. The payment tables go with db's
// journal; an arrived entry's payment source follows it to its new id.
Status keepJournalIn(const RecordDb &db, const QString &incomingMain);

// Copies db's journal, with its payment tables, into the closed pair at mainPath
// (a whole copy of db just made), so the copy carries it; nothing to do when db
// has none.
Status copyJournalTo(const RecordDb &db, const QString &mainPath);

} // namespace vendrel
