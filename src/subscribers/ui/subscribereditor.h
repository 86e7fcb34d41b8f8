#pragma once
// The subscriber editor: one modal dialog for four jobs, chosen when it opens: add,
// modify and delete the current subscriber, and search (a compact layout). Enter released in a box moves on to the next box;
// in add mode the chain ends on 确认添加, which the next Enter confirms.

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

enum class EditorJob {
    Add,    // 新增用户
    Modify, // 修改资料
    Delete, // 删除用户
    Search, // 项目查找
};

class SubscriberEditor : public QDialog {
    Q_OBJECT
public:
    // Modify and delete start on the current subscriber, which must be one. The search shows its result in the main
    // window's ledger table window (modal).
    SubscriberEditor(const Services &services, Office &office, MainView &view, EditorJob job,
                     QWidget *parent = nullptr);

    // Every way out (回主窗口, the title bar, Esc, after a change) leaves the main
    // window showing the record the next command acts on.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        QLabel *label;
        QLineEdit *box;
    };

    void buildControls();
    QLabel *addLabel(const char *name, const QString &text, const QRect &rect);
    QPushButton *addButton(const char *name, const QString &text, const QRect &rect);
    void showButtonsForJob();
    void fill();
    void fillBoxesFromRecord();
    // The subscriber database on the household the editor shows.
    RecordDb &shown();
    void useCompactLayout();
    void updateStepButtons();
    void moveFocusOn(QLineEdit *from);
    SubscriberForm form() const;
    // The operator logged in, making a change now.
    Actor actor() const;
    void emptyBoxesAfterAdd();
    void tell(const Notice &notice);
    void focusBoxOf(int field);

    void confirmAdd();
    void confirmModify();
    void confirmDelete();
    void search();
    void previousHousehold();
    void nextHousehold();
    void showInMainWindow();
    void returnToMainWindow();

    const Services &m_services;
    Office &m_office;
    MainView &m_view;
    const EditorJob m_job;
    // The household shown (modify, delete): the current subscriber until the
    // step buttons move on.
    int m_record;
    bool m_left = false;

    // In the order of the Enter chain.
    std::vector<Row> m_rows;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_userNumber = nullptr;
    QLineEdit *m_installFee = nullptr;
    QLineEdit *m_installDate = nullptr;
    QLineEdit *m_paidUntil = nullptr;
    QLineEdit *m_arrears = nullptr;
    QLineEdit *m_remarks = nullptr;

    QLabel *m_help = nullptr;
    QLabel *m_dateNote = nullptr;
    QPushButton *m_search = nullptr;
    QPushButton *m_confirmAdd = nullptr;
    QPushButton *m_confirmModify = nullptr;
    QPushButton *m_confirmDelete = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
};

} // namespace vendrel
