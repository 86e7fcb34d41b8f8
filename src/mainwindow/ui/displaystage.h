#pragma once
// The stage of the main window's client area: the controls other commands show over
// the browsing display. A summary, the receipt grid or the notices' pages take the
// detail box; the general ledger's 明细 buttons stand beside it; 请继续 waits under
// it while the start-up reminders are shown.

#include "shell/stage.h"

#include <QObject>
#include <array>
#include <functional>

class QPushButton;
class QWidget;

namespace vendrel {

class DetailBox;
class PrintGrid;
class ReceiptGridView;

class DisplayStage : public QObject, public Stage {
    Q_OBJECT
public:
    // Places its controls, hidden, on area at their design positions, after the
    // browsing controls they stand over. detail and receiptGrid outlive the stage.
    DisplayStage(DetailBox &detail, PrintGrid &receiptGrid, QWidget *area);

    QPushButton *continueButton() const { return m_continue; }
    QPushButton *nextPageButton() const { return m_nextPage; }
    QPushButton *ledgerDetailButton(int n) const { return m_ledgerButtons[n - 1]; } // 1..4
    // A subscriber shown takes the place of the ledger's totals.
    void hideLedgerButtons();

    // Stage
    void showSummary(const QString &text, SummaryOptions options) override;
    void setDetailVerticalScrollBar(bool on) override;
    void clearDetail() override;
    ShownContent shownContent() const override;
    PrintGrid &receiptGrid() override { return m_receiptGrid; }
    void showReceiptGrid() override;
    void setNextPageVisible(bool visible) override;
    void setNextPageHandler(std::function<void()> handler) override;
    void showLedgerButtons() override;
    void setLedgerButtonHandler(std::function<void(int)> handler) override;

signals:
    // A summary took the detail box: the browsing display steps aside, leaving the
    // name chooser when keepNameChooser.
    void summaryShown(bool keepNameChooser);
    // 明细 button n was clicked; its handler runs next.
    void ledgerButtonClicked(int n);

private:
    DetailBox &m_detail;
    PrintGrid &m_receiptGrid;
    std::array<QPushButton *, 4> m_ledgerButtons{};
    QPushButton *m_continue = nullptr;
    QPushButton *m_nextPage = nullptr;
    // The receipt grid's control: 6 rows by 4 columns, shown over the detail box on demand.
    ReceiptGridView *m_receiptGridView = nullptr;
    std::function<void()> m_nextPageHandler;
    std::function<void(int)> m_ledgerButtonHandler;
};

} // namespace vendrel
