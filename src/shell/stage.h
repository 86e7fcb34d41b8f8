#pragma once
// The part of the main window that other subsystems' commands show their output on:
// a text of their own in the detail box, the receipt grid over it, the collection
// notices' "下 一 页" button and the general ledger's 明细 buttons.

#include <QList>
#include <QString>
#include <functional>

namespace vendrel {

class PrintGrid;

// How a summary is shown in the detail box.
struct SummaryOptions {
    bool keepNameChooser = false; // the name combo box stays over the summary
    bool verticalScrollBar = false;
    // Where in the text the blocks begin that a print keeps whole on one page (the
    // copies of a notice); none: pages break between any two lines.
    QList<int> printBlockStarts = {};
};

// What the display shows, for printing it: the receipt grid over the detail box,
// or else the detail box's text.
struct ShownContent {
    bool receiptGrid = false;
    QString detailText;
    QList<int> blockStarts = {}; // in detailText, as SummaryOptions::printBlockStarts
};

class Stage {
public:
    virtual ~Stage() = default;
    // Summary layout with a text of its own in the detail box (reports, logs, notices).
    virtual void showSummary(const QString &text, SummaryOptions options) = 0;
    // The search turns the detail box's scroll bar on before its window opens.
    virtual void setDetailVerticalScrollBar(bool on) = 0;
    // Empties the detail box and nothing else.
    virtual void clearDetail() = 0;
    virtual ShownContent shownContent() const = 0;
    // The receipt grid the receipts are laid out on, shown by showReceiptGrid.
    virtual PrintGrid &receiptGrid() = 0;
    // The receipt grid made visible exactly over the detail box (receipts). Anything
    // written to the detail box afterwards (a subscriber, a summary) hides it again.
    virtual void showReceiptGrid() = 0;
    // The collection notices' "下 一 页" button.
    virtual void setNextPageVisible(bool visible) = 0;
    // A click on "下 一 页" runs handler.
    virtual void setNextPageHandler(std::function<void()> handler) = 0;
    // The general ledger's four 明细 buttons beside the totals; each hides itself
    // when clicked and runs the handler with its number, 1..4.
    virtual void showLedgerButtons() = 0;
    virtual void setLedgerButtonHandler(std::function<void(int)> handler) = 0;
};

} // namespace vendrel
