#pragma once
// The subscriber editor's form, shared by its four jobs (editorjobs.h): one modal
// dialog of nine boxes with their labels, a help text, and the buttons of every job,
// each hidden until its job shows it. Enter released in a box moves on to the next
// box shown. The search uses a compact form: only the name, the address and the
// remarks, in a window cut short.

#include "subscribers/maintenance.h"

#include <QDialog>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vendrel {

class MainView;
class Office;
struct Services;
struct SubscriberRecord;

enum class EditorJob {
    Add,    // 新增用户
    Modify, // 修改资料
    Delete, // 删除用户
    Search, // 项目查找
};

class SubscriberEditor : public QDialog {
    Q_OBJECT
public:
    // Every way out (回主窗口, the title bar, Esc, after a change) leaves the main
    // window as the job wants it.
    void done(int result) override;

protected:
    enum class Form { Full, Compact };
    SubscriberEditor(const Services &services, Office &office, MainView &view, Form form, QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // What the operator typed into the boxes (empty texts for boxes not on the form).
    SubscriberForm form() const;
    // The record's values in the boxes, as the record holds them.
    void showRecord(const SubscriberRecord &record);
    QLineEdit *box(int field) const;
    // Every box emptied but the one of field (0: none kept).
    void emptyBoxesBut(int field);
    // After a refusal the operator corrects the box at fault: the focus goes there.
    void focusBoxOf(int field);
    void setHelp(const QString &text);
    void tell(const Notice &notice);
    // The operator logged in, making a change now.
    Actor actor() const;
    // The main window shown again, and refreshed.
    void refreshMainWindow();

    const Services &m_services;
    Office &m_office;
    MainView &m_view;

    QLabel *m_dateNote = nullptr;
    QPushButton *m_search = nullptr;
    QPushButton *m_confirmAdd = nullptr;
    QPushButton *m_confirmModify = nullptr;
    QPushButton *m_confirmDelete = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;

private:
    struct Row {
        int field;
        QString SubscriberForm::*text; // the box's text in the form
        QLineEdit *box;
    };

    void buildControls(Form form);
    QLabel *addLabel(const char *name, const QString &text, const QRect &rect);
    QPushButton *addButton(const char *name, const QString &text, const QRect &rect);
    void moveFocusOn(QLineEdit *from);
    // Enter released in the remarks box, the last of the chain.
    virtual void remarksEntered() {}
    // Once, after the dialog has closed.
    virtual void leave() {}

    // In the order of the Enter chain; the compact form has only its three.
    std::vector<Row> m_rows;
    QLabel *m_help = nullptr;
    bool m_left = false;
};

} // namespace vendrel
