#pragma once
// Adding, modifying and deleting subscribers: what the editor's three confirm buttons
// do with the boxes. Each returns what happened and the message for the operator;
// the editor shows it and takes the next step (focus, emptying boxes, registering a
// village, closing).

#include "billing/journal.h"
#include "common/money.h"
#include "platform/prompts.h"
#include "storage/recorddb.h"

#include <QString>

namespace vendrel {

class FileSystem;

// The texts of the editor's nine boxes.
struct SubscriberForm {
    QString name;
    QString address;
    QString phone;
    QString userNumber;
    QString installFee;
    QString installDate;
    QString paidUntil;
    QString arrears;
    QString remarks;
};

enum class EditOutcome {
    Written,
    EmptyName,            // the name box is empty
    VillageNotRegistered, // the address holds no registered village: register one next
    Suspended,            // modify: the subscriber is suspended
    RemarksRefused,       // modify: suspending or reopening typed into the remarks
    Refused,              // unreadable or unstorable input, or no subscriber: nothing written
    Failed,               // the database refused the change: nothing written
};

struct EditResult {
    EditOutcome outcome;
    Notice notice;
    int field = 0; // the field whose box is at fault (the editor puts the focus there), 0 for none
};

enum class EditAction { Modify, Delete };

// Modify and delete act on the record db is positioned on, which must be a
// subscriber: not the system record (record 1), not past the end.
Status checkCurrentSubscriber(const RecordDb &db, EditAction action);

// Each change lands with its journal entry, made by the actor (the entry of a
// modify names every changed field with its old and new value). An added or
// changed address is checked against the village registry at registryPath.
// Adds a subscriber at the end.
EditResult addSubscriber(RecordDb &db, const SubscriberForm &form, FileSystem &files, const QString &registryPath,
                         const Actor &actor);
// Writes fields 1 to 9 of the record db is on.
EditResult modifySubscriber(RecordDb &db, const SubscriberForm &form, FileSystem &files, const QString &registryPath,
                            const Actor &actor);
// Deletes the record db is on.
EditResult deleteSubscriber(RecordDb &db, const Actor &actor);

// Field values of a form, converted and checked: dates, numbers and texts that
// cannot be stored are refused with a message naming the box, and so are texts
// with control characters and dates outside the range an operator may type
// (common/daterange.h). Fields 1 to 6, 8, 9, and 7 when withArrears.
struct FormFields {
    FieldValues values;
    Status refusal;       // why the form cannot be stored; ok when it can
    int refusedField = 0; // the field whose box holds the fault
};
FormFields formFieldValues(const SubscriberForm &form, bool withArrears, const QDate &today);

// An amount box: blank is 0; otherwise a decimal to the fen that the field holds.
// The refusal names the box.
Result<Money> amountBoxValue(const QString &box, const QString &text);

// Control characters (NUL, tab, line ends and the like) have no place in a one-line
// text field: they are refused like characters GBK cannot carry.
bool hasControlCharacter(const QString &text);

// The message for text typed or pasted into the box of a text field that the field
// cannot take (too long in GBK bytes, a character GBK cannot carry, a control
// character). The box keeps what it held before.
QString refusedInputMessage(const QString &box, const QString &attempted, int field);

} // namespace vendrel
