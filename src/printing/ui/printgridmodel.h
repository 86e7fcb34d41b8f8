#pragma once
// A print grid as a table model: rows and columns from 0 here, from 1 in the grid.
// Follows the grid's signals, so whatever writes to the grid shows at once.

#include <QAbstractTableModel>

namespace vendrel {

class PrintGrid;

class PrintGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PrintGridModel(PrintGrid &grid, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The hover hint shown over every cell (a rich text, so it can carry its font).
    void setToolTip(const QString &richText) { m_toolTip = richText; }

private:
    PrintGrid &m_grid;
    QString m_toolTip;
};

} // namespace vendrel
