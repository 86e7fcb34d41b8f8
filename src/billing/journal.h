#pragma once
// The journal's entries as the rules make them: who acted and when, the household
// before and after, and the words an entry shows. Storage keeps them
// (storage/journal.h); every rule that changes money or data writes its entry in
// the transaction of its change.

#include "common/money.h"
#include "common/result.h"
#include "session/runsettings.h"
#include "storage/journal.h"
#include "storage/subscriber.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace vendrel {

class RecordDb;

// Who acts, and when: every entry names both.
struct Actor {
    QString role;
    QDateTime now;
};

// An entry about db's current record, as a change leaves it from before to after
// (an added household has an empty before, a deleted one an empty after).
JournalEntry householdEntry(JournalKind kind, const RecordDb &db, const SubscriberRecord &before,
                            const SubscriberRecord &after, const Actor &actor);
// An entry about the data as a whole (a backup, an import, a run over every household).
JournalEntry actionEntry(JournalKind kind, const Actor &actor, const QString &detail, Money amount = {});
// Writes an action entry on its own.
Status recordAction(RecordDb &db, JournalKind kind, const Actor &actor, const QString &detail, Money amount = {});

// The household's latest cash, annual or settlement entry that no reversal or
// undo has taken back, for db's current record; none when there is none.
Result<std::optional<JournalEntry>> lastStandingPayment(const RecordDb &db);

// The monthly fee, the threshold and the unit name a run works with go into the
// journal when they differ from those it last recorded (they are set before a
// login, so the login that first runs with them records them).
Status noteSettings(RecordDb &db, const RunSettings &settings, const QDateTime &now);

// What the operator is told when an action has happened but its journal entry
// could not be written.
QString journalNotWrittenMessage(const Status &why);

// The fields in which after differs from before, each with its old and new value:
// "用户地址:东村→西村；联系电话:0→5551234". The payment log is named, not quoted.
QString changedFieldsText(const SubscriberRecord &before, const SubscriberRecord &after);

// The kind as the journal window names it: "现金缴费", "冲正" ...
QString journalKindText(JournalKind kind);
// The kind of one entry as the windows name it: a monthly payment whose money
// did not come as cash is "按月缴费", not "现金缴费".
QString entryKindText(const JournalEntry &entry);
// Whether an entry of kind took money at the counter (and has a receipt).
bool isPaymentKind(JournalKind kind);

} // namespace vendrel
