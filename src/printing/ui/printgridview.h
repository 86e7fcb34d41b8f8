#pragma once
// The control that shows a print grid: a table view over the grid's model, with the
// grid's merges as spans, its row heights and column widths. Reports the cursor
// cell and the selected block, 1-based like the grid.

#include "printing/printgrid.h"

#include <QTableView>
#include <vector>

namespace vendrel {

class PrintGridModel;

class PrintGridView : public QTableView {
    Q_OBJECT
public:
    explicit PrintGridView(PrintGrid &grid, QWidget *parent = nullptr);

    PrintGrid &grid() { return m_grid; }
    const PrintGrid &grid() const { return m_grid; }

    void place(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
    int cursorRow() const;
    int cursorColumn() const;
    // The smallest block holding every selected cell; no rows when nothing is selected.
    GridBlock selectedBlock() const;

    // The hover hint over the table, in the given font; the empty text removes it.
    void setHoverHint(const QString &text, const QString &fontFamily, int pointSize);
    QString hoverHint() const { return m_hint; }

    // Widens each column to its heading and the texts of the rows near the top.
    void fitColumnsToContents();

private:
    void showMerges();
    void showRowHeights();

    PrintGrid &m_grid;
    PrintGridModel *m_model;
    QString m_hint;
    std::vector<int> m_heightRows; // rows shown with a height of their own
};

} // namespace vendrel
