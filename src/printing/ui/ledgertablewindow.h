#pragma once
// The ledger table window: a modal window over the main window showing a list
// file (xdqd.kvf, or qd1..qd4.kvf for the general ledger's detail lists) with a
// total row, the sum of the selected cells as hover hint, and the menu 编  辑:
// 保存表格 (spreadsheet export), 打印预览, 关闭窗口. Closing releases the list and
// deletes xdqd.kvf.

#include "printing/householdcolumns.h"
#include "printing/printgrid.h"

#include <QDialog>
#include <optional>

class QAction;
class QMenuBar;

namespace vendrel {

class PrintGridView;
struct Services;

class LedgerTableWindow : public QDialog {
    Q_OBJECT
public:
    // Shows the named list file of the program directory, titled with the unit name.
    // A list of households may offer columns of its own (menu 显  示), which the
    // table, its print and its export then carry after the list's fields.
    LedgerTableWindow(const Services &services, const QString &unitName, QWidget *mainWindow,
                      const QString &listFileName, std::optional<HouseholdColumnsOffer> offer = {});

    PrintGridView *table() const { return m_table; }
    QString listPath() const { return m_listPath; }
    // Whether the offered columns show, as the operator left them.
    bool householdColumnsShown() const;

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The list in the table, with the household columns when they are chosen, and its total row.
    void showList();
    void showHouseholdColumns(bool shown);
    void fitTotalRow();
    void saveTable();
    void printPreview();
    void showSelectionHint();
    void releaseList();

    const Services &m_services;
    PrintGrid m_grid;
    QMenuBar *m_menuBar;
    PrintGridView *m_table;
    QString m_listPath;
    std::optional<HouseholdColumnsOffer> m_offer;
    std::optional<HouseholdColumns> m_householdColumns; // made when first chosen
    QAction *m_householdColumnsAction = nullptr;
    bool m_released = false;
};

} // namespace vendrel
