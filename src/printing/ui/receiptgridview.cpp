#include "printing/ui/receiptgridview.h"

#include <QHeaderView>
#include <QRect>

namespace vendrel {

ReceiptGridView::ReceiptGridView(QWidget *parent)
    : PrintGridView(*new PrintGrid(kRows, kColumns), parent)
{
    grid().setParent(this);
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
    const int inner = rect.width() - 2 * frameWidth();
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, inner / kColumns);
    show();
    raise();
}

} // namespace vendrel
