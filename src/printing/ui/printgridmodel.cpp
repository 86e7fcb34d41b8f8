/*
 * Presents a print grid to Qt's views without keeping a copy of its cells: data() reads the grid
 * each time it is asked. The grid's signals are relayed as model notifications, so the grid must
 * emit each "about to" signal before its change and the matching "done" signal after it, or the
 * begin and end calls no longer pair up.
 */
#include "printing/ui/printgridmodel.h"

#include "printing/printgrid.h"

namespace vendrel {

PrintGridModel::PrintGridModel(PrintGrid &grid, QObject *parent)
    : QAbstractTableModel(parent), m_grid(grid)
{
    connect(&grid, &PrintGrid::aboutToReset, this, [this] { beginResetModel(); });
    connect(&grid, &PrintGrid::resetDone, this, [this] { endResetModel(); });
    // The signal carries the new row's 1-based number: row 5 of the grid is inserted at model
    // position 4.
    connect(&grid, &PrintGrid::aboutToAppendRow, this,
            [this](int row) { beginInsertRows({}, row - 1, row - 1); });
    connect(&grid, &PrintGrid::rowAppended, this, [this] { endInsertRows(); });
    connect(&grid, &PrintGrid::cellChanged, this, [this](int row, int column) {
        const QModelIndex i = index(row - 1, column - 1);
        emit dataChanged(i, i, {Qt::DisplayRole});
    });
    connect(&grid, &PrintGrid::attributesChanged, this, [this] {
        // An empty grid has no valid corner indexes to report, so nothing is emitted.
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::TextAlignmentRole});
    });
}

int PrintGridModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : m_grid.rowCount();
}

int PrintGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.columnCount();
}

QVariant PrintGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_grid.cellText(index.row() + 1, index.column() + 1);
    case Qt::TextAlignmentRole:
        return int(alignmentFor(m_grid.attribute(index.row() + 1, index.column() + 1)));
    case Qt::ToolTipRole:
        return m_toolTip.isEmpty() ? QVariant() : QVariant(m_toolTip);
    default:
        return {};
    }
}

QVariant PrintGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && m_grid.hasHeadings())
        return m_grid.columnHeading(section + 1);
    // Rows, and columns of a grid without headings, are numbered from 1.
    return section + 1;
}

} // namespace vendrel
