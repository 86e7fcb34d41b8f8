#pragma once
// The control of the main window's receipt grid (a fixed 6 x 4 print grid the open
// office owns), hidden until a receipt is shown over the detail box. What a receipt
// writes stays in the cells until the next receipt overwrites it.

#include "printing/ui/printgridview.h"

class QRect;

namespace vendrel {

class ReceiptGridView : public PrintGridView {
    Q_OBJECT
public:
    // grid outlives the view.
    ReceiptGridView(PrintGrid &grid, QWidget *parent);

    // Shows the grid covering rect (the detail box's geometry) exactly, the four
    // columns sharing its width.
    void showOver(const QRect &rect);
    // Whether the grid is shown (rather than hidden) in its window.
    bool isShown() const { return !isHidden(); }
};

} // namespace vendrel
