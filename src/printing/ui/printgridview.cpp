/*
 * Shows a print grid in a table view and keeps the two in step. Cell contents travel through
 * PrintGridModel, while merges, row heights and column widths are applied to the view here, on the
 * grid's signals. Column widths also travel back: a column resized in the view is written to the
 * grid.
 */
#include "printing/ui/printgridview.h"

#include "printing/ui/printgridmodel.h"

#include <QHeaderView>

namespace vendrel {

PrintGridView::PrintGridView(PrintGrid &grid, QWidget *parent)
    : QTableView(parent), m_grid(grid), m_model(new PrintGridModel(grid, this))
{
    setModel(m_model);
    QFont cells(PrintGrid::fontFamily());
    cells.setPixelSize(PrintGrid::kFontPixels);
    setFont(cells);
    verticalHeader()->setDefaultSectionSize(PrintGrid::kDefaultRowHeight);
    // Without this the style's own minimum would widen sections that the grid wants very small.
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(PrintGrid::kDefaultColumnWidth);
    horizontalHeader()->setMinimumSectionSize(1);
    // Only the rows near the top are measured, so a long list opens at once.
    horizontalHeader()->setResizeContentsPrecision(200);
    verticalHeader()->setResizeContentsPrecision(200);
    setWordWrap(false);

    connect(&grid, &PrintGrid::mergesChanged, this, &PrintGridView::showMerges);
    // The model connected to resetDone in its constructor, so it has already ended its reset when
    // this runs, and the spans are set on the new rows and columns.
    connect(&grid, &PrintGrid::resetDone, this, [this] {
        m_heightRows.clear(); // the reset gave every row the default height again
        showMerges();
    });
    connect(&grid, &PrintGrid::rowHeightsChanged, this, &PrintGridView::showRowHeights);
    connect(&grid, &PrintGrid::columnWidthChanged, this, [this](int column, int width) {
        // The width connections feed each other; skipping a width the column already has ends the
        // round trip.
        if (columnWidth(column - 1) != width)
            setColumnWidth(column - 1, width);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int width) { m_grid.setColumnWidth(section + 1, width); });
    // The grid may have gained merges and row heights before this view existed, and no signal
    // repeats them.
    showMerges();
    showRowHeights();
}

int PrintGridView::cursorRow() const
{
    // 0 stands for no current cell, since grid rows start at 1.
    return currentIndex().isValid() ? currentIndex().row() + 1 : 0;
}

int PrintGridView::cursorColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() + 1 : 0;
}

GridBlock PrintGridView::selectedBlock() const
{
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty())
        return {0, 0, 0, 0};
    // Grows one rectangle over all ranges, taking in unselected cells between them. Ranges
    // covering model rows 1 to 2 in column 0 and row 4 in column 3 give row 2, column 1, 4 rows, 4
    // columns.
    QItemSelectionRange first = selection.first();
    int top = first.top(), bottom = first.bottom(), left = first.left(), right = first.right();
    for (const QItemSelectionRange &range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
        left = std::min(left, range.left());
        right = std::max(right, range.right());
    }
    return {top + 1, left + 1, bottom - top + 1, right - left + 1};
}

void PrintGridView::setHoverHint(const QString &text, const QString &fontFamily, int pointSize)
{
    m_hint = text;
    if (text.isEmpty()) {
        m_model->setToolTip({});
        return;
    }
    // The text is escaped so that its < and & show literally, and it is filled in last so that a
    // %1 inside it is not taken for a placeholder.
    m_model->setToolTip(QStringLiteral("<p style=\"white-space:pre; font-family:'%1'; font-size:%2pt\">%3</p>")
                            .arg(fontFamily)
                            .arg(pointSize)
                            .arg(text.toHtmlEscaped()));
}

void PrintGridView::fitColumnsToContents()
{
    // Each resized section also reports its new width to the grid through sectionResized.
    resizeColumnsToContents();
}

void PrintGridView::showMerges()
{
    // Spans stay until cleared, so those of dissolved merges must go before the current ones are
    // set.
    clearSpans();
    for (const GridBlock &b : m_grid.merges())
        setSpan(b.row - 1, b.column - 1, b.rows, b.columns);
}

void PrintGridView::showRowHeights()
{
    // Rows that lost their own height go back to the default before the current heights are
    // applied. With rows 2 and 5 remembered and only row 5 still custom, row 2 is reset and the
    // list becomes just 5. Rows beyond the model's end are skipped and not remembered.
    for (int row : m_heightRows) {
        if (!m_grid.customRowHeights().contains(row) && row <= m_model->rowCount())
            setRowHeight(row - 1, PrintGrid::kDefaultRowHeight);
    }
    m_heightRows.clear();
    for (const auto &[row, height] : m_grid.customRowHeights()) {
        if (row <= m_model->rowCount()) {
            setRowHeight(row - 1, height);
            m_heightRows.push_back(row);
        }
    }
}

} // namespace vendrel
