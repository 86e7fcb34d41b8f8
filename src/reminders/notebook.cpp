/*
 * Turns the memo window's form into a checked write and stores it on the current subscriber
 * record. noteWrite makes its checks without touching the database and yields either a refusal or
 * the values to store, which writeNote then applies. writeNote does not test the record position
 * itself, so checkNotebookSubscriber belongs before it.
 */
#include "reminders/notebook.h"

#include "common/daterange.h"
#include "common/gbk.h"
#include "common/textconv.h"
#include "storage/layouts.h"

namespace vendrel {

QString notebookCaption(const QString &name)
{
    return QStringLiteral("这里是关于") + name + QStringLiteral("的笔记");
}

QString notebookEntry(const QString &text, const QDate &today)
{
    return text + QStringLiteral("   ") + dateText(today) + QStringLiteral("\r\n");
}

NoteWrite noteWrite(const NoteForm &form, const QDate &today)
{
    NoteWrite write;
    if (!form.reminderDate.isEmpty()) {
        // Blanks read as the empty date, which is never due: a way to clear a reminder.
        const std::optional<QDateTime> date = parseDate(form.reminderDate);
        if (!date) {
            write.refusal = Status::error(StatusCode::RefusedInput,
                                          QStringLiteral("提醒日期无法识别，请按20020101格式输入日期"));
            write.refusedBox = NoteBox::ReminderDate;
            return write;
        }
        if (!isTypedDateInRange(*date, today)) {
            write.refusal = Status::error(StatusCode::RefusedInput, typedDateOutOfRangeMessage(QStringLiteral("提醒日期"), today));
            write.refusedBox = NoteBox::ReminderDate;
            return write;
        }
        write.reminder = *date;
    }
    if (!form.note.isEmpty()) {
        if (!gbk::canEncode(form.note)) {
            // The date may already have been accepted above; it is dropped so that a refused form
            // carries nothing to store.
            write.reminder.reset();
            write.refusal = Status::error(StatusCode::RefusedInput,
                                          QStringLiteral("笔记中有无法保存的字符(GBK字库中没有的字)，请改一改"));
            write.refusedBox = NoteBox::Note;
            return write;
        }
        write.entry = notebookEntry(form.note, today);
    }
    return write;
}

Status checkNotebookSubscriber(const RecordDb &db)
{
    if (db.recNo() >= 2 && !db.atEnd())
        return {};
    return Status::error(StatusCode::NotFound, QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定一户"));
}

Status writeNote(RecordDb &db, const NoteWrite &write)
{
    // A default Status tests as ok, so this stops only a form that noteWrite refused.
    if (!write.refusal)
        return write.refusal;
    if (write.isEmpty())
        return {};
    // A return before the commit leaves the transaction uncommitted, so a failed memo append does
    // not keep the new reminder date.
    RecordDb::Transaction transaction(db);
    if (!transaction.status())
        return transaction.status();
    if (write.reminder) {
        if (Status s = db.modify({{sub::ReminderDate, *write.reminder}}); !s)
            return s;
    }
    if (!write.entry.isEmpty()) {
        if (Status s = db.appendMemo(sub::Notebook, write.entry); !s)
            return s;
    }
    return transaction.commit();
}

} // namespace vendrel
