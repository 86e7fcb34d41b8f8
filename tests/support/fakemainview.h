/*
 * Stands in for the main window and its stage in command tests, without creating any widget. Calls
 * from the commands are counted or stored in public fields, and the query methods answer from
 * fields that a test sets beforehand, such as selection and shown. Handlers are kept but not
 * called, so a test triggers a button by calling the stored function itself.
 */
#pragma once
// A main window stand-in, its own stage, that records what the commands ask of it.

#include "printing/printgrid.h"
#include "printing/receipt.h"
#include "session/office.h"
#include "shell/mainview.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace vendrel::test {

class FakeMainView : public MainView, public Stage {
public:
    FakeMainView() = default;
    // Refreshes note the office's current subscriber.
    explicit FakeMainView(Office &office) : m_office(&office) {}

    // What the main window showed at each refresh: the current subscriber.
    struct Refresh {
        int currentRecord;
    };
    std::vector<Refresh> refreshes;
    int displaysBuilt = 0;
    QStringList appendedVillages;
    int removedNodes = 0;
    int currentShown = 0;
    struct Summary {
        QString text;
        SummaryOptions options;
    };
    std::vector<Summary> summaries;
    bool detailScrollBar = false;
    ShownContent shown;
    QStringList tablesOpened; // list file names, in order
    QList<TableRows> tableRows; // what each of them holds
    // Counts the calls, while shown.receiptGrid holds the resulting state.
    int receiptGridShown = 0;
    bool nextPageVisible = false;
    TreeSelection selection;
    int topLevelCount = 0;
    std::function<void()> nextPageHandler;
    int detailCleared = 0;
    bool ledgerButtonsShown = false;
    std::function<void(int)> ledgerButtonHandler;
    int runsEnded = 0;
    // A real grid, so what a command prints into it can be read back cell by cell.
    PrintGrid receipt{kReceiptRows, kReceiptColumns};

    QWidget *widget() override { return nullptr; }
    Stage &stage() override { return *this; }
    void refreshDisplay() override
    {
        // The record is copied at the time of the call, so later changes of the office leave
        // earlier entries as they were. Without an office it is 0.
        refreshes.push_back({m_office ? m_office->currentRecord() : 0});
    }
    void buildDisplay() override { ++displaysBuilt; }
    void showCurrentSubscriber() override { ++currentShown; }
    void appendVillageNode(const QString &name) override
    {
        appendedVillages << name;
        ++topLevelCount;
    }
    TreeSelection selectedTreeNode() const override { return selection; }
    void removeSelectedTreeNode() override
    {
        ++removedNodes;
        // Counts down whatever is selected, even with topLevelCount at 0, so a test sets selection
        // and count to match first.
        --topLevelCount;
        selection = {};
    }
    int treeTopLevelCount() const override { return topLevelCount; }
    void showSummary(const QString &text, SummaryOptions options) override { summaries.push_back({text, options}); }
    void setDetailVerticalScrollBar(bool on) override { detailScrollBar = on; }
    ShownContent shownContent() const override { return shown; }
    PrintGrid &receiptGrid() override { return receipt; }
    void showReceiptGrid() override
    {
        ++receiptGridShown;
        shown.receiptGrid = true;
    }
    void setNextPageVisible(bool visible) override { nextPageVisible = visible; }
    void setNextPageHandler(std::function<void()> handler) override { nextPageHandler = std::move(handler); }
    void clearDetail() override { ++detailCleared; }
    void showLedgerButtons() override { ledgerButtonsShown = true; }
    void setLedgerButtonHandler(std::function<void(int)> handler) override
    {
        ledgerButtonHandler = std::move(handler);
    }
    void openTableWindow(const QString &listFileName, TableRows rows = TableRows::Other) override
    {
        tablesOpened << listFileName;
        // Appended in step with tablesOpened, so the same index in both lists describes one call.
        tableRows << rows;
    }
    void endRunNow() override { ++runsEnded; }

private:
    Office *m_office = nullptr;
};

} // namespace vendrel::test
