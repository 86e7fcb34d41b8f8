/*
 * Places the controls that stand over the browsing display, hidden at first, and passes clicks on
 * to handlers that are installed later from outside. The receipt grid's view covers the detail
 * box, so the two are kept in step by the box's aboutToWrite signal, which hides the view before
 * new text goes in. A click that finds no handler installed simply runs none.
 */
#include "mainwindow/ui/displaystage.h"

#include "printing/ui/receiptgridview.h"

#include "mainwindow/ui/detailbox.h"
#include "mainwindow/ui/placing.h"

#include <QPushButton>

namespace vendrel {

namespace {

// Design positions in the client area: the 明细 buttons beside the ledger's four
// totals, 请继续 under the detail box, and "下 一 页" where 下一户 stands.
const QPoint kLedgerButtons[4] = {{665, 90}, {664, 127}, {664, 160}, {664, 203}};
const QSize kLedgerButtonSize(48, 24);
const QRect kContinue(239, 489, 96, 32);
const QRect kNextPage(592, 489, 80, 32);

} // namespace

DisplayStage::DisplayStage(DetailBox &detail, PrintGrid &receiptGrid, QWidget *area)
    : QObject(area), m_detail(detail), m_receiptGrid(receiptGrid)
{
    for (int i = 0; i < 4; ++i) {
        auto *button = place(new QPushButton(QStringLiteral("明细"), area),
                             QStringLiteral("ledgerDetailButton%1").arg(i + 1).toLatin1().constData(),
                             QRect(kLedgerButtons[i], kLedgerButtonSize));
        button->hide();
        // The order matters: MainWindow ends the notice paging on the signal, so the handler
        // starts with the paging over. The number is captured by value as i + 1, so the button at
        // index 0 reports 1.
        connect(button, &QPushButton::clicked, this, [this, button, n = i + 1] {
            button->hide();
            emit ledgerButtonClicked(n);
            if (m_ledgerButtonHandler)
                m_ledgerButtonHandler(n);
        });
        m_ledgerButtons[i] = button;
    }

    m_continue = place(new QPushButton(QStringLiteral("请继续"), area), "continueButton", kContinue);
    m_continue->hide();
    m_nextPage = place(new QPushButton(QStringLiteral("下 一 页"), area), "nextPageButton", kNextPage);
    m_nextPage->hide();
    connect(m_nextPage, &QPushButton::clicked, this, [this] {
        if (m_nextPageHandler)
            m_nextPageHandler();
    });

    m_receiptGridView = place(new ReceiptGridView(receiptGrid, area), "receiptGrid", detail.geometry());
    m_receiptGridView->hide();
    // Whatever writes the detail box is the output now: a receipt over it would hide it.
    connect(&detail, &DetailBox::aboutToWrite, m_receiptGridView, &QWidget::hide);
}

void DisplayStage::showSummary(const QString &text, SummaryOptions options)
{
    // Writing the text hides a receipt lying over the box. The scroll bar is set last, so the
    // option also holds against slots of summaryShown that change it.
    m_detail.showText(text, std::move(options.printBlockStarts));
    emit summaryShown(options.keepNameChooser);
    setDetailVerticalScrollBar(options.verticalScrollBar);
}

void DisplayStage::setDetailVerticalScrollBar(bool on)
{
    m_detail.setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void DisplayStage::clearDetail()
{
    // Even an empty text goes through DetailBox's write, so this also drops the remembered
    // subscriber and hides the receipt grid.
    m_detail.showText({});
}

ShownContent DisplayStage::shownContent() const
{
    ShownContent shown = m_detail.content();
    // The box reports false here, as it knows nothing of the view that covers it.
    shown.receiptGrid = m_receiptGridView->isShown();
    return shown;
}

void DisplayStage::showReceiptGrid()
{
    // Uses the box's geometry at the time of the call, which need not be the one the view was
    // built with.
    m_receiptGridView->showOver(m_detail.geometry());
}

void DisplayStage::setNextPageVisible(bool visible)
{
    m_nextPage->setVisible(visible);
}

void DisplayStage::setNextPageHandler(std::function<void()> handler)
{
    m_nextPageHandler = std::move(handler);
}

void DisplayStage::showLedgerButtons()
{
    for (QPushButton *button : m_ledgerButtons)
        button->show();
}

void DisplayStage::hideLedgerButtons()
{
    for (QPushButton *button : m_ledgerButtons)
        button->hide();
}

void DisplayStage::setLedgerButtonHandler(std::function<void(int)> handler)
{
    m_ledgerButtonHandler = std::move(handler);
}

} // namespace vendrel
