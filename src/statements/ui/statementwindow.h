#pragma once
// 导入对账单's window: a provider's statement read and matched against the
// households; the matched rows with the months they buy, the unmatched queue the
// operator pairs by hand (search by name, number or address), the rows booked
// before, the rows set apart and the refused ones, each on a page of its own.
// 入账 posts the matched rows in one transaction; the unmatched rows can be kept
// for later and exported.

#include "billing/fees.h"
#include "statements/householdmatch.h"
#include "statements/keptrows.h"
#include "statements/statementimport.h"
#include "subscribers/sheetfile.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace vendrel {

class Office;
struct Services;

class StatementWindow : public QDialog {
    Q_OBJECT
public:
    StatementWindow(const Services &services, Office &office, QWidget *parent = nullptr);

    // Reads and matches the statement at path; false (the operator told) when it cannot be read.
    bool openFile(const QString &path);
    // The kept unmatched rows of method, to pair and post.
    bool openKeptRows(const QString &method);
    // Pairs unmatched row (of the plan) with the household by hand.
    Status pair(size_t row, qint64 household);
    // Posts the matched rows; the plan is made again afterwards.
    Result<PostedStatement> post();
    Status keepUnmatched();
    Status exportUnmatched(const QString &path);

    const StatementPlan &plan() const { return m_plan; }
    const Statement &statement() const { return m_statement; }
    // Whether anything was posted while the window was open.
    bool posted() const { return m_postedAny; }

private:
    bool readIndexes();
    void replan();
    void refresh();
    void showTables();
    void chooseFile();
    void chooseKeptRows();
    void editBankColumns();
    void search();
    void pairSelected();
    void unpairSelected();
    void postClicked();
    void keepClicked();
    void exportClicked();
    std::vector<KeptRow> unmatchedRows() const;
    // The plan's row chosen in table (its UserRole); -1 when none.
    int chosenRow(QTableWidget *table) const;

    const Services &m_services;
    Office &m_office;
    QString m_path;
    Sheet m_sheet;
    Statement m_statement;
    QString m_unread; // why the file is no statement, when it is not
    HouseholdIndex m_households;
    FeeBook m_fees;
    StatementPlan m_plan;
    bool m_postedAny = false;

    QLabel *m_file = nullptr;
    QLabel *m_summary = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTableWidget *m_matched = nullptr;
    QTableWidget *m_unmatched = nullptr;
    QTableWidget *m_booked = nullptr;
    QTableWidget *m_apart = nullptr;
    QTableWidget *m_refused = nullptr;
    QLineEdit *m_search = nullptr;
    QTableWidget *m_found = nullptr;
    QPushButton *m_bankColumns = nullptr;
    QPushButton *m_pair = nullptr;
    QPushButton *m_unpair = nullptr;
    QPushButton *m_keep = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_post = nullptr;
};

} // namespace vendrel
