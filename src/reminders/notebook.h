#pragma once
// The memo notebook of a subscriber: entries only ever appended, each stamped with
// the day it was written, and one reminder date brought up at start.

#include "common/result.h"
#include "storage/recorddb.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace vendrel {

// The memo window's caption: "这里是关于" + name + "的笔记".
QString notebookCaption(const QString &name);

// One notebook entry: the text, three spaces, the date text of today, CR LF.
QString notebookEntry(const QString &text, const QDate &today);

// What the memo window's two boxes hold when the operator is done writing.
struct NoteForm {
    QString note;         // the new note box
    QString reminderDate; // the date box, 20020101 or another date form
};

enum class NoteBox { Note, ReminderDate };

// What a form writes: nothing, an entry, a reminder date, or both; or why it cannot
// be written (a date box that holds no date, a note with a character GBK cannot
// carry) and the box at fault, and then nothing may be written.
struct NoteWrite {
    QString entry;                     // empty: no entry
    std::optional<QDateTime> reminder; // std::nullopt: the reminder date stays
    Status refusal;
    NoteBox refusedBox = NoteBox::Note;

    bool isEmpty() const { return entry.isEmpty() && !reminder; }
};

// The form checked and converted; the entry is stamped with today.
NoteWrite noteWrite(const NoteForm &form, const QDate &today);

// The notebook belongs to a subscriber: db must be on a record from 2 on.
Status checkNotebookSubscriber(const RecordDb &db);

// Appends the entry to the notebook of the record db is on and writes the reminder
// date, in one commit: both land or neither does.
Status writeNote(RecordDb &db, const NoteWrite &write);

} // namespace vendrel
