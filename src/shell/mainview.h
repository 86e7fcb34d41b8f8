#pragma once
// What other windows and commands may ask of the main window.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace vendrel {

class PrintGrid;

struct TreeSelection {
    bool any = false;         // a node is selected
    bool isSubscriber = false; // it has a parent node
    bool hasChildren = false;
    QString text;
    QString parentText; // a subscriber's village
};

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

class MainView {
public:
    virtual ~MainView() = default;
    // Parent for modal windows.
    virtual QWidget *widget() = 0;
    // 刷新显示: rebuild lists and tree and show the current subscriber again.
    virtual void refreshDisplay() = 0;
    // The browsing display as the start builds it: lists, tree and the current
    // subscriber, without the refresh's other steps (its scratch list stays).
    virtual void buildDisplay() = 0;
    // Show the current subscriber without rebuilding the lists.
    virtual void showCurrentSubscriber() = 0;
    // Village tree edits made directly by the registry commands.
    virtual void appendVillageNode(const QString &name) = 0;
    virtual TreeSelection selectedTreeNode() const = 0;
    virtual void removeSelectedTreeNode() = 0;
    virtual int treeTopLevelCount() const = 0;
    // Summary layout with a text of its own in the detail box (reports, logs, notices).
    virtual void showSummary(const QString &text, SummaryOptions options) = 0;
    // The search turns the detail box's scroll bar on before its window opens.
    virtual void setDetailVerticalScrollBar(bool on) = 0;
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
    // Empties the detail box and nothing else.
    virtual void clearDetail() = 0;
    // The general ledger's four 明细 buttons beside the totals; each hides itself
    // when clicked and runs the handler with its number, 1..4.
    virtual void showLedgerButtons() = 0;
    virtual void setLedgerButtonHandler(std::function<void(int)> handler) = 0;
    // The ledger table window on the list file listFileName, modal over the main window.
    virtual void openTableWindow(const QString &listFileName) = 0;
    // The run cannot go on (the subscriber database could not be opened again; the
    // operator has been told why): the office closes and the program ends, with no goodbye.
    virtual void endRunNow() = 0;
};

} // namespace vendrel
