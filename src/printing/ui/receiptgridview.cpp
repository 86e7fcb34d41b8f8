/*
 * Sets up a read-only grid without headers and fits its columns to the rectangle it covers.
 */
#include "printing/ui/receiptgridview.h"

#include <QHeaderView>
#include <QRect>

namespace vendrel {

ReceiptGridView::ReceiptGridView(PrintGrid &grid, QWidget *parent) : PrintGridView(grid, parent)
{
    setObjectName(QStringLiteral("receiptGrid"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hide();
}

void ReceiptGridView::showOver(const QRect &rect)
{
    setGeometry(rect);
    // The frame lies inside the geometry on both sides: a width of 404 with a frame of 2 leaves
    // 400, or 100 for each of four columns.
    const int inner = rect.width() - 2 * frameWidth();
    const int columns = grid().columnCount();
    for (int c = 0; c < columns; ++c)
        setColumnWidth(c, inner / columns);
    show();
    raise();
}

} // namespace vendrel
