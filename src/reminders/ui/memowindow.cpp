#include "reminders/ui/memowindow.h"

#include "common/textconv.h"
#include "reminders/notebook.h"
#include "session/office.h"
#include "session/services.h"
#include "storage/subscriber.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vendrel {

namespace {

const QSize kWindowSize(491, 428);
const QRect kOldNotes(0, 0, 424, 136);
const QRect kOldCaption(448, 24, 24, 88);
const QRect kNewNote(0, 144, 424, 136);
const QRect kNewCaption(448, 168, 24, 96);
const QRect kCaption(16, 281, 360, 24);
const QRect kHelp(24, 319, 352, 48);
const QRect kRemind(16, 376, 24, 32);
const QRect kDate(48, 376, 136, 24);
const QRect kPrompt(184, 375, 200, 34);
const QRect kDoneWriting(400, 336, 72, 40);
const QRect kDoneReading(400, 376, 72, 40);

const QString kFirstPrompt = QStringLiteral("要否提醒?");
const QString kDatePrompt = QStringLiteral("请按20020101格式输入日期");
const QString kNoDatePrompt = QStringLiteral("是否要提醒?");

// One character a line: the captions stand upright beside their boxes.
QString upright(const QString &caption)
{
    QStringList characters;
    for (const QChar c : caption)
        characters << QString(c);
    return characters.join(QLatin1Char('\n'));
}

template <typename W>
W *place(W *widget, const char *name, const QRect &rect)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(rect);
    return widget;
}

} // namespace

MemoWindow::MemoWindow(const Services &services, Office &office, const SubscriberRecord &shown, MemoMode mode,
                       QWidget *parent)
    : QDialog(parent), m_services(services), m_office(office)
{
    setObjectName(QStringLiteral("memoWindow"));
    setWindowTitle(QStringLiteral("备忘笔记"));
    setFixedSize(kWindowSize);
    createControls();
    useLayout(mode);

    // Entries end in CR LF; the box breaks lines at LF alone.
    m_oldNotes->setPlainText(QString(shown.notebook).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_caption->setText(notebookCaption(shown.name));
    // Reading shows the reminder date that is set; writing starts with an empty box,
    // as only a typed date is written.
    if (mode == MemoMode::Read && !isEmptyDate(shown.reminderDate))
        m_date->setText(dateText(shown.reminderDate));
    m_newNote->setFocus();
}

void MemoWindow::createControls()
{
    m_oldNotes = place(new QPlainTextEdit(this), "oldNotesBox", kOldNotes);
    // The notebook only grows: what was written stays as it was.
    m_oldNotes->setReadOnly(true);
    // Lines wrap; the notebook has no length limit, so its scroll bar is always there.
    m_oldNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_oldNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_oldCaption = place(new QLabel(upright(QStringLiteral("旧的回忆")), this), "oldNotesCaption", kOldCaption);
    m_newNote = place(new QPlainTextEdit(this), "newNoteBox", kNewNote);
    m_newCaption = place(new QLabel(upright(QStringLiteral("新的篇章")), this), "newNoteCaption", kNewCaption);
    for (QLabel *caption : {m_oldCaption, m_newCaption})
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_caption = place(new QLabel(this), "captionLabel", kCaption);
    m_help = place(new QLabel(QStringLiteral("每户设有一记事本，可以记任何事情，字数没有限制，如果你设置了提醒日期，"
                                             "系统打开时会准时提醒你，不会错过任何约定。"),
                              this),
                   "helpLabel", kHelp);
    m_help->setWordWrap(true);
    m_remind = place(new QCheckBox(this), "reminderCheckBox", kRemind);
    m_date = place(new QLineEdit(this), "dateBox", kDate);
    m_prompt = place(new QLabel(kFirstPrompt, this), "promptLabel", kPrompt);
    m_doneWriting = place(new QPushButton(QStringLiteral("写好了"), this), "doneWritingButton", kDoneWriting);
    m_doneReading = place(new QPushButton(QStringLiteral("看好了"), this), "doneReadingButton", kDoneReading);
    // Enter in the date box is not "done": only the buttons close the window.
    m_doneWriting->setAutoDefault(false);
    m_doneReading->setAutoDefault(false);

    connect(m_remind, &QCheckBox::toggled, this, &MemoWindow::reminderToggled);
    connect(m_doneWriting, &QPushButton::clicked, this, &MemoWindow::doneWriting);
    connect(m_doneReading, &QPushButton::clicked, this, &QDialog::reject);
}

void MemoWindow::useLayout(MemoMode mode)
{
    const bool writing = mode == MemoMode::Write;
    for (QWidget *w : {static_cast<QWidget *>(m_doneWriting), static_cast<QWidget *>(m_newNote),
                       static_cast<QWidget *>(m_newCaption), static_cast<QWidget *>(m_remind),
                       static_cast<QWidget *>(m_prompt)})
        w->setVisible(writing);
    m_doneReading->setVisible(!writing);
    m_date->setReadOnly(!writing);
}

void MemoWindow::reminderToggled(bool checked)
{
    // The box only guides the operator: saving looks at the date box alone.
    if (checked) {
        m_prompt->setText(kDatePrompt);
        m_date->setFocus();
    } else {
        m_prompt->setText(kNoDatePrompt);
    }
}

void MemoWindow::doneWriting()
{
    // Lines of the notebook end in CR LF, lines within an entry too.
    const QString note = m_newNote->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const NoteWrite write = noteWrite({note, m_date->text()}, m_services.clock.today());
    if (!write.refusal) {
        m_services.prompts.message(write.refusal.message(), PromptIcon::Warning);
        if (write.refusedBox == NoteBox::ReminderDate)
            m_date->setFocus();
        else
            m_newNote->setFocus();
        return;
    }
    RecordDb &db = m_office.atCurrent();
    Status written = checkNotebookSubscriber(db);
    if (written)
        written = writeNote(db, write);
    if (!written) {
        m_services.prompts.message(QStringLiteral("笔记没有写入：") + written.message(), PromptIcon::Error);
        return;
    }
    accept();
}

} // namespace vendrel
