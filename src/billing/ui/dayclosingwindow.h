#pragma once
// 日结: a chosen day's receipts, undos and reversals in order, totals by kind and
// by operator, the receipts and the expected cash; a box for the cash counted
// shows the difference, and so does a box for each other method's statement
// amount (filled from an imported statement of the day); 日结 records every
// figure in the journal. 打印/导出 opens the report in the table window.

#include "billing/dayclosing.h"

#include <QDialog>
#include <vector>

class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vendrel {

class MainView;
class Office;
struct Services;

class DayClosingWindow : public QDialog {
    Q_OBJECT
public:
    DayClosingWindow(const Services &services, Office &office, MainView &view, QWidget *parent = nullptr);

    // The report of the chosen day, read again.
    void showDay();
    void closeTheDay();
    void exportReport();

    const DayReport &report() const { return m_report; }

private:
    // A method other than cash: its statement box and difference.
    struct MethodRow {
        MethodLine line;
        QLineEdit *statement = nullptr;
        QLabel *difference = nullptr;
    };

    void buildControls();
    void showMethods();
    void showDifference();
    Result<std::map<QString, Money>> typedStatements() const;

    const Services &m_services;
    Office &m_office;
    MainView &m_view;
    DayReport m_report;

    QDateEdit *m_day = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_totals = nullptr;
    QLineEdit *m_counted = nullptr;
    QLabel *m_difference = nullptr;
    QWidget *m_methods = nullptr;
    QGridLayout *m_methodGrid = nullptr;
    std::vector<MethodRow> m_methodRows;
    QPushButton *m_close = nullptr;
};

} // namespace vendrel
