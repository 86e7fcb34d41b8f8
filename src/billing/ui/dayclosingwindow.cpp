/*
 * Shows one day's takings and records its closing. Changing the date reads a new report into
 * m_report, from which the table, the totals, the method rows and the differences are all filled.
 * Typing in the cash box or a statement box only refreshes the differences; nothing is recorded
 * until the closing button is pressed. After a successful closing the day is read again, so the
 * window shows what the journal now holds. The export writes the report on display to the list
 * file and opens it in the table window.
 */
#include "billing/ui/dayclosingwindow.h"

#include "billing/journallist.h"
#include "common/textconv.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vendrel {

namespace {

// Each line becomes its label, its count with 笔 and its sum with 元, joined by ；. An empty list
// gives the caption followed by 无.
QString linesText(const QString &caption, const std::vector<ClosingLine> &lines)
{
    QStringList parts;
    for (const ClosingLine &l : lines)
        parts << QStringLiteral("%1 %2笔 %3元").arg(l.label).arg(l.count).arg(moneyText(l.amount));
    return caption + (parts.isEmpty() ? QStringLiteral("无") : parts.join(QStringLiteral("；")));
}

} // namespace

DayClosingWindow::DayClosingWindow(const Services &services, Office &office, MainView &view, QWidget *parent)
    : QDialog(parent), m_services(services), m_office(office), m_view(view)
{
    setObjectName(QStringLiteral("dayClosingWindow"));
    setWindowTitle(QStringLiteral("日结"));
    setModal(true);
    resize(820, 560);
    buildControls();
    // The first filling has to be asked for here: the date was set before its signal was
    // connected, and the widgets must exist before they are filled.
    showDay();
}

void DayClosingWindow::buildControls()
{
    m_day = new QDateEdit(m_services.clock.now().date(), this);
    m_day->setObjectName(QStringLiteral("day"));
    m_day->setCalendarPopup(true);
    m_day->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    // Days to come cannot be chosen. The limit is the date at which the window was opened.
    m_day->setMaximumDate(m_services.clock.now().date());
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("日期:"), this));
    top->addWidget(m_day);
    top->addStretch();

    m_table = new QTableWidget(0, 9, this);
    m_table->setObjectName(QStringLiteral("closingTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("操作员"), QStringLiteral("类别"),
                                        QStringLiteral("用户名称"), QStringLiteral("用户编号"), QStringLiteral("金额"),
                                        QStringLiteral("收据号"), QStringLiteral("收款方式"), QStringLiteral("交易单号")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("totals"));
    m_totals->setWordWrap(true);
    m_counted = new QLineEdit(this);
    m_counted->setObjectName(QStringLiteral("countedCash"));
    m_difference = new QLabel(this);
    m_difference->setObjectName(QStringLiteral("difference"));
    auto *cash = new QFormLayout;
    cash->addRow(QStringLiteral("实点现金(元):"), m_counted);
    cash->addRow(QStringLiteral("差额:"), m_difference);
    m_methods = new QWidget(this);
    m_methods->setObjectName(QStringLiteral("methods"));
    m_methodGrid = new QGridLayout(m_methods);
    m_methodGrid->setContentsMargins(0, 0, 0, 0);

    m_close = new QPushButton(QStringLiteral("日结"), this);
    m_close->setObjectName(QStringLiteral("closeDayButton"));
    auto *exportButton = new QPushButton(QStringLiteral("打印/导出"), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    auto *done = new QPushButton(QStringLiteral("关闭"), this);
    done->setObjectName(QStringLiteral("closeButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(exportButton);
    buttons->addWidget(done);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_totals);
    layout->addLayout(cash);
    layout->addWidget(m_methods);
    layout->addLayout(buttons);

    // Connected last, because the slots write to the table, labels and grid created above.
    connect(m_day, &QDateEdit::dateChanged, this, &DayClosingWindow::showDay);
    connect(m_counted, &QLineEdit::textChanged, this, &DayClosingWindow::showDifference);
    connect(m_close, &QPushButton::clicked, this, &DayClosingWindow::closeTheDay);
    connect(exportButton, &QPushButton::clicked, this, &DayClosingWindow::exportReport);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

// The order of the steps counts: the report comes first, then showMethods builds the rows, and
// showDifference comes last because it reads both. Statement amounts typed but not recorded are
// lost, as their boxes are rebuilt, while the counted cash stays and is compared with the new day.
void DayClosingWindow::showDay()
{
    Result<DayReport> read = dayReport(m_office.subscribers(), m_day->date());
    if (!read) {
        m_services.prompts.message(QStringLiteral("读不出账务日志：") + read.message(), PromptIcon::Warning);
        // An empty report with the chosen day replaces the old one, so another day's entries are
        // not left standing under this date.
        m_report = DayReport();
        m_report.day = m_day->date();
    } else {
        m_report = std::move(*read);
    }
    m_table->setRowCount(int(m_report.entries.size()));
    for (int row = 0; row < int(m_report.entries.size()); ++row) {
        const JournalEntry &e = m_report.entries[size_t(row)];
        // The texts must keep the order of the header labels set in buildControls. A receipt
        // number of 0 or less is shown as an empty cell.
        const QStringList texts{e.time.toString(QStringLiteral("HH:mm:ss")), e.role, entryKindText(e), e.name,
                                e.userNumber, moneyText(e.amount), e.receipt > 0 ? QString::number(e.receipt) : QString(),
                                e.source.method, e.source.reference};
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            // Columns 5 and 6 are 金额 and 收据号, aligned right so that figures line up.
            if (column == 5 || column == 6)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it held in that cell.
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();

    QString totals = linesText(QStringLiteral("按类别："), m_report.byKind) + QLatin1Char('\n')
                     + linesText(QStringLiteral("按操作员："), m_report.byRole) + QLatin1Char('\n')
                     + QStringLiteral("收据%1张，应收现金%2元").arg(m_report.receipts).arg(moneyText(m_report.expectedCash));
    if (m_report.closing)
        totals += QStringLiteral("\n已于%1由%2日结：%3")
                      .arg(m_report.closing->time.toString(QStringLiteral("HH:mm")), m_report.closing->role,
                           m_report.closing->detail);
    // Entries made after the closing are counted apart from the table, and the operator is told to
    // close the day again to take them in.
    if (m_report.countAfterClosing > 0)
        totals += QStringLiteral("\n日结之后本日又有%1笔，合计%2元，不在上表中，请再次日结")
                      .arg(m_report.countAfterClosing)
                      .arg(moneyText(m_report.amountAfterClosing));
    m_totals->setText(totals);
    showMethods();
    showDifference();
}

// One row for every method but cash the day took or has a statement of.
void DayClosingWindow::showMethods()
{
    m_methodRows.clear(); // their widgets go with the grid's
    // takeAt gives up the layout item but does not delete the widget in it, so both are deleted
    // here. It returns null once the grid is empty, which ends the loop.
    while (QLayoutItem *item = m_methodGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<MethodLine> &lines = m_report.byMethod;
    // The first line is cash, which has its own box above. With no other line there is nothing to
    // compare, and the whole panel is hidden.
    m_methods->setVisible(lines.size() > 1);
    if (lines.size() <= 1)
        return;
    const QStringList headings{QStringLiteral("收款方式"), QStringLiteral("笔数"), QStringLiteral("应收(元)"),
                               QStringLiteral("对账单金额(元)"), QStringLiteral("差额")};
    for (int column = 0; column < headings.size(); ++column)
        m_methodGrid->addWidget(new QLabel(headings[column], m_methods), 0, column);
    for (size_t i = 1; i < lines.size(); ++i) {
        const MethodLine &line = lines[i];
        const int row = int(i);
        m_methodGrid->addWidget(new QLabel(line.method, m_methods), row, 0);
        m_methodGrid->addWidget(new QLabel(QString::number(line.count), m_methods), row, 1);
        m_methodGrid->addWidget(new QLabel(moneyText(line.expected), m_methods), row, 2);
        MethodRow shown{line, new QLineEdit(m_methods), new QLabel(m_methods)};
        shown.statement->setObjectName(QStringLiteral("statement:") + line.method);
        shown.difference->setObjectName(QStringLiteral("difference:") + line.method);
        // Filled before the signal is connected below, so setting the text does not run
        // showDifference on a half-built list; showDay calls it once all rows exist.
        if (line.statement)
            shown.statement->setText(moneyText(*line.statement));
        m_methodGrid->addWidget(shown.statement, row, 3);
        m_methodGrid->addWidget(shown.difference, row, 4);
        connect(shown.statement, &QLineEdit::textChanged, this, &DayClosingWindow::showDifference);
        // The row keeps its own copy of the line, but its two pointers belong to m_methods and
        // last only until the next showMethods.
        m_methodRows.push_back(shown);
    }
    m_methodGrid->setColumnStretch(4, 1);
}

// A blank box is left out of the map instead of counting as zero, so a missing statement differs
// from one of 0. The first text that is no amount ends the reading, with the method's name in the
// message.
Result<std::map<QString, Money>> DayClosingWindow::typedStatements() const
{
    std::map<QString, Money> typed;
    for (const MethodRow &row : m_methodRows) {
        if (row.statement->text().trimmed().isEmpty())
            continue;
        const Result<Money> amount = typedAmount(row.statement->text(), row.line.method + QStringLiteral("对账单金额"));
        if (!amount)
            return amount.status();
        typed[row.line.method] = *amount;
    }
    return typed;
}

// Each difference is the typed amount less the expected one: 480 against 500 gives minus 20, a
// shortage. Blank boxes show nothing, and a text that is refused shows its message in place of the
// figure.
void DayClosingWindow::showDifference()
{
    for (const MethodRow &row : m_methodRows) {
        const QString text = row.statement->text();
        const Result<Money> amount = typedAmount(text, QStringLiteral("对账单金额"));
        row.difference->setText(text.trimmed().isEmpty() ? QString()
                                : amount                 ? QStringLiteral("%1元").arg(moneyText(*amount - row.line.expected))
                                                         : amount.message());
    }
    if (m_counted->text().trimmed().isEmpty()) {
        m_difference->clear();
        return;
    }
    const Result<Money> counted = countedCash(m_counted->text());
    const Money expected = m_report.byMethod.front().expected; // the whole day's, as closing again records it
    m_difference->setText(counted ? QStringLiteral("%1元").arg(moneyText(*counted - expected)) : counted.message());
}

// The counted cash is required, the statements are optional. All input is checked before closeDay
// is called, so a mistyped amount records nothing.
void DayClosingWindow::closeTheDay()
{
    Prompts &prompts = m_services.prompts;
    const Result<Money> counted = countedCash(m_counted->text());
    // Blank is tested separately because countedCash may accept it; the message then asks for the
    // count instead of reporting a bad amount.
    if (!counted || m_counted->text().trimmed().isEmpty()) {
        prompts.message(counted ? QStringLiteral("请在“实点现金”框中填写点过的现金") : counted.message(), PromptIcon::Warning);
        m_counted->setFocus();
        return;
    }
    const Result<std::map<QString, Money>> statements = typedStatements();
    if (!statements) {
        prompts.message(statements.message(), PromptIcon::Warning);
        return;
    }
    // Only the day and the typed figures are handed over, not the totals on display.
    const Result<JournalEntry> closed = closeDay(m_office.subscribers(), m_day->date(), *counted,
                                                 {m_office.settings().role, m_services.clock.now()}, *statements);
    if (!closed) {
        prompts.message(QStringLiteral("日结没有记上：") + closed.message(), PromptIcon::Warning);
        return;
    }
    prompts.message(QStringLiteral("%1已日结：%2").arg(dateText(m_day->date()), closed->detail));
    // Cleared only after success, so a failed closing keeps the count for another try. showDay
    // then reads the report again, and the closing just recorded appears under the totals.
    m_counted->clear();
    showDay();
}

// Writes m_report as last read by showDay, without reading the journal again. The table window is
// opened only if the list was written, so an older list is not shown as this report.
void DayClosingWindow::exportReport()
{
    const QString list = m_services.file(files::kList);
    if (Status s = writeDayReportList(list, m_report, m_services.clock.now()); !s) {
        m_services.prompts.message(QStringLiteral("清单生成失败：") + s.message(), PromptIcon::Warning);
        return;
    }
    m_view.openTableWindow(files::kList);
}

} // namespace vendrel
