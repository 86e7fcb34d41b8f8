#pragma once
// 账务日志: the journal's entries by day, by household (the current one), by
// operator over a range of days or by month, newest last, with their money's
// totals by method; and for the accountant the payments of a range of days by
// method and day. The administrator reverses (冲正) a payment from here; 导出表格
// opens the entries in the table window, which prints them and saves them as a
// spreadsheet.

#include "storage/journal.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vendrel {

class MainView;
class Office;
struct Services;

class JournalWindow : public QDialog {
    Q_OBJECT
public:
    enum class View { Day = 0, Household = 1, Role = 2, Month = 3, Method = 4 };

    JournalWindow(const Services &services, Office &office, MainView &view, View initial, QWidget *parent = nullptr);

    // Reads the entries the choices above the table ask for and shows them.
    void showEntries();
    // 冲正 of the selected entry: the reason is asked, the household's record
    // moves back, a slip is printed when the operator wants one.
    void reverseSelected();
    // The shown entries in the table window.
    void exportShown();

    QTableWidget *table() const { return m_table; }
    const std::vector<JournalEntry> &entries() const { return m_entries; }

private:
    void buildControls(View initial);
    void viewChanged();
    void selectionChanged();
    const JournalEntry *selectedEntry() const;

    const Services &m_services;
    Office &m_office;
    MainView &m_view;
    qint64 m_household = 0; // the current subscriber's record id when the window opened
    QString m_householdName;

    QComboBox *m_viewBox = nullptr;
    QDateEdit *m_from = nullptr;
    QLabel *m_toCaption = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_role = nullptr;
    QLabel *m_householdLabel = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_methodTotals = nullptr;
    QPushButton *m_reverse = nullptr;
    QPushButton *m_export = nullptr;
    std::vector<JournalEntry> m_entries;
};

} // namespace vendrel
