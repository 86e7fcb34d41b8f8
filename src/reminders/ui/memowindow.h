#pragma once
// The memo window: the notebook of the current subscriber, modal over the main
// window. Writing (记) shows the notebook so far, a box for the new entry and the
// reminder date; reading (读) shows the notebook and the reminder date set, if any.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vendrel {

class Office;
struct Services;
struct SubscriberRecord;

enum class MemoMode { Write, Read };

class MemoWindow : public QDialog {
    Q_OBJECT
public:
    // shown is the current subscriber of office, as read when the window opens.
    MemoWindow(const Services &services, Office &office, const SubscriberRecord &shown, MemoMode mode,
               QWidget *parent = nullptr);

private:
    void createControls();
    void useLayout(MemoMode mode);
    void reminderToggled(bool checked);
    // 写好了: writes the entry and the reminder date, then closes. A refused box or a
    // failed write is told, and the window stays with what the operator typed.
    void doneWriting();

    const Services &m_services;
    Office &m_office;
    QPlainTextEdit *m_oldNotes = nullptr;
    QLabel *m_oldCaption = nullptr;
    QPlainTextEdit *m_newNote = nullptr;
    QLabel *m_newCaption = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_help = nullptr;
    QCheckBox *m_remind = nullptr;
    QLineEdit *m_date = nullptr;
    QLabel *m_prompt = nullptr;
    QPushButton *m_doneWriting = nullptr;
    QPushButton *m_doneReading = nullptr;
};

} // namespace vendrel
