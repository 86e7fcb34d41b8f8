#pragma once
// 日结: a chosen day's receipts, undos and reversals in order, totals by kind and
// by operator, the receipts and the expected cash; a box for the cash counted
// shows the difference, and 日结 records both in the journal. 打印/导出 opens the
// report in the table window.

#include "billing/dayclosing.h"

#include <QDialog>

class QDateEdit;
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
    void buildControls();
    void showDifference();

    const Services &m_services;
    Office &m_office;
    MainView &m_view;
    DayReport m_report;

    QDateEdit *m_day = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_totals = nullptr;
    QLineEdit *m_counted = nullptr;
    QLabel *m_difference = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace vendrel
