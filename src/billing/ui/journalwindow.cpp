/*
 * Lists journal entries in a table for a chosen view and lets a payment among them be reversed or
 * the list be exported. The view box decides which filters are visible and which query showEntries
 * runs; the result goes into m_entries, and table row n shows m_entries[n], which is how a
 * selection leads back to its entry. Changing the view reloads at once, while new dates or another
 * role wait for the show button. Reversing and exporting work from m_entries as last loaded, and a
 * completed reversal ends by loading the list again.
 */
#include "billing/ui/journalwindow.h"

#include "billing/dayclosing.h"
#include "billing/journal.h"
#include "billing/journallist.h"
#include "billing/paymentposting.h"
#include "billing/reversal.h"
#include "common/textconv.h"
#include "platform/ui/rowtable.h"
#include "printing/printreport.h"
#include "printing/receipt.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/mainview.h"
#include "storage/datafiles.h"

#include <QComboBox>

#include <algorithm>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vendrel {

namespace {

// The chosen text itself goes to journalOfRole as the role to look for, so a change to a string
// here changes what is searched.
const QStringList kRoles{QStringLiteral("管理员"), QStringLiteral("操作员1"), QStringLiteral("操作员2")};
// In the order of the columns 0 to 10 that showEntries fills; a heading added or moved needs the
// setItem numbers changed with it.
const QStringList kHeadings{QStringLiteral("序号"),   QStringLiteral("时间"),   QStringLiteral("操作员"),
                            QStringLiteral("类别"),   QStringLiteral("用户名称"), QStringLiteral("用户编号"),
                            QStringLiteral("金额"),   QStringLiteral("收据号"), QStringLiteral("收款方式"),
                            QStringLiteral("交易单号"), QStringLiteral("说明")};

// The item has no owner yet; the table takes it over in setItem.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    return item;
}

} // namespace

JournalWindow::JournalWindow(const Services &services, Office &office, MainView &view, View initial, QWidget *parent)
    : QDialog(parent), m_services(services), m_office(office), m_view(view)
{
    setObjectName(QStringLiteral("journalWindow"));
    setWindowTitle(QStringLiteral("账务日志"));
    setModal(true);
    resize(960, 560);
    // Taken once, at opening: a reversal may move the main window to another household, but the
    // household view stays with this one. Without a current subscriber m_household stays 0.
    if (const Result<SubscriberRecord> current = currentSubscriber(office.atCurrent())) {
        m_household = office.atCurrent().currentOrigin().record;
        m_householdName = QStringLiteral("%1（编号%2）").arg(current->name, current->userNumber);
    }
    buildControls(initial);
    showEntries();
}

void JournalWindow::buildControls(View initial)
{
    const QDate today = m_services.clock.now().date();
    m_viewBox = new QComboBox(this);
    m_viewBox->setObjectName(QStringLiteral("viewBox"));
    // In the order of the View numbers, since the index is cast to View and back: index 3 is
    // Month.
    m_viewBox->addItems({QStringLiteral("按日期"), QStringLiteral("按用户(本户)"), QStringLiteral("按操作员"),
                         QStringLiteral("按月份"), QStringLiteral("按收款方式")});
    m_from = new QDateEdit(today, this);
    m_from->setObjectName(QStringLiteral("fromDate"));
    m_to = new QDateEdit(today, this);
    m_to->setObjectName(QStringLiteral("toDate"));
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    }
    m_role = new QComboBox(this);
    m_role->setObjectName(QStringLiteral("roleBox"));
    m_role->addItems(kRoles);
    m_householdLabel = new QLabel(m_householdName.isEmpty() ? QStringLiteral("没有选定用户") : m_householdName, this);
    auto *show = new QPushButton(QStringLiteral("显示"), this);
    show->setObjectName(QStringLiteral("showButton"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("查看:"), this));
    filters->addWidget(m_viewBox);
    filters->addWidget(m_from);
    m_toCaption = new QLabel(QStringLiteral("至"), this);
    filters->addWidget(m_toCaption);
    filters->addWidget(m_to);
    filters->addWidget(m_role);
    filters->addWidget(m_householdLabel);
    filters->addStretch();
    filters->addWidget(show);

    m_table = rowTable(QStringLiteral("journalTable"), kHeadings, this);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_methodTotals = new QLabel(this);
    m_methodTotals->setObjectName(QStringLiteral("methodTotals"));
    m_methodTotals->setWordWrap(true);
    m_reverse = new QPushButton(QStringLiteral("冲正…"), this);
    m_reverse->setObjectName(QStringLiteral("reverseButton"));
    // The role decides once, here, whether the button is seen; selectionChanged decides whether it
    // can be pressed.
    m_reverse->setVisible(mayReverse(m_office.settings().role));
    m_reverse->setEnabled(false);
    m_export = new QPushButton(QStringLiteral("导出表格"), this);
    m_export->setObjectName(QStringLiteral("exportButton"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_reverse);
    buttons->addWidget(m_export);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_methodTotals);
    layout->addLayout(buttons);

    // Set before the signal is connected, so no list is loaded yet. viewChanged is therefore
    // called by hand, and the constructor loads the entries once all controls exist.
    m_viewBox->setCurrentIndex(int(initial));
    viewChanged();
    connect(m_viewBox, &QComboBox::currentIndexChanged, this, [this] {
        viewChanged();
        showEntries();
    });
    connect(show, &QPushButton::clicked, this, &JournalWindow::showEntries);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &JournalWindow::selectionChanged);
    connect(m_reverse, &QPushButton::clicked, this, &JournalWindow::reverseSelected);
    connect(m_export, &QPushButton::clicked, this, &JournalWindow::exportShown);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Each view shows the choices it uses.
void JournalWindow::viewChanged()
{
    const View view = View(m_viewBox->currentIndex());
    // Role and Method read both dates; Day and Month read m_from alone.
    const bool range = view == View::Role || view == View::Method;
    m_from->setVisible(view != View::Household);
    m_from->setDisplayFormat(view == View::Month ? QStringLiteral("yyyy年M月") : QStringLiteral("yyyy年M月d日"));
    m_to->setVisible(range);
    m_toCaption->setVisible(range);
    m_role->setVisible(view == View::Role);
    m_householdLabel->setVisible(view == View::Household);
}

void JournalWindow::showEntries()
{
    RecordDb &db = m_office.subscribers();
    // Starts as a successful empty list, which is what the household view shows when m_household
    // is 0 and no query runs.
    Result<std::vector<JournalEntry>> read = std::vector<JournalEntry>{};
    switch (View(m_viewBox->currentIndex())) {
    case View::Day:
        read = journalOfDay(db, m_from->date());
        break;
    case View::Household:
        if (m_household > 0)
            read = journalOfHousehold(db, m_household);
        break;
    case View::Role:
        read = journalOfRole(db, m_role->currentText(), m_from->date(), m_to->date());
        break;
    case View::Month: {
        // The whole month around m_from, whatever its day: 15 February 2024 gives 1 February as
        // the start, and 1 March less one day, 29 February, as the end.
        const QDate first(m_from->date().year(), m_from->date().month(), 1);
        read = journalBetween(db, first, first.addMonths(1).addDays(-1));
        break;
    }
    case View::Method:
        read = journalBetween(db, m_from->date(), m_to->date());
        if (read) {
            // The money alone, by method, then day, in the order taken.
            std::erase_if(*read, [](const JournalEntry &e) { return !isCounterKind(e.kind); });
            // Entries of the same method and day compare equal, because the time of day is left
            // out, and the stable sort keeps them in the order they were read.
            std::stable_sort(read->begin(), read->end(), [](const JournalEntry &a, const JournalEntry &b) {
                return std::pair(a.source.method, a.time.date()) < std::pair(b.source.method, b.time.date());
            });
        }
        break;
    }
    // Emptied before the result is looked at, so after a failed read the table, the totals and the
    // export are empty instead of keeping the earlier choice. A pointer from selectedEntry is no
    // longer valid from here on.
    m_entries.clear();
    if (!read)
        m_services.prompts.message(QStringLiteral("读不出账务日志：") + read.message(), PromptIcon::Warning);
    else
        m_entries = std::move(*read);

    m_table->setRowCount(int(m_entries.size()));
    Money total;
    for (int row = 0; row < int(m_entries.size()); ++row) {
        const JournalEntry &e = m_entries[size_t(row)];
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        m_table->setItem(row, 0, cell(QString::number(e.id), right));
        m_table->setItem(row, 1, cell(journalTimeText(e.time)));
        m_table->setItem(row, 2, cell(e.role));
        m_table->setItem(row, 3, cell(entryKindText(e)));
        m_table->setItem(row, 4, cell(e.name));
        m_table->setItem(row, 5, cell(e.userNumber));
        // An amount of zero is left blank, and so is a receipt number of 0 in the next column.
        m_table->setItem(row, 6, cell(e.amount.fen() != 0 ? moneyText(e.amount) : QString(), right));
        m_table->setItem(row, 7, cell(e.receipt > 0 ? QString::number(e.receipt) : QString(), right));
        m_table->setItem(row, 8, cell(isCounterKind(e.kind) ? e.source.method : QString()));
        m_table->setItem(row, 9, cell(e.source.reference));
        m_table->setItem(row, 10, cell(e.detail));
        // The sum takes counter kinds alone, while the count shown beside it is of all rows.
        if (isCounterKind(e.kind))
            total += e.amount;
    }
    m_table->resizeColumnsToContents();
    m_summary->setText(QStringLiteral("共%1条，收付合计%2元").arg(m_entries.size()).arg(moneyText(total)));
    m_methodTotals->setText(QStringLiteral("按收款方式：") + methodTotalsText(totalsByMethod(m_entries)));
    // Called by hand because the same selected row may now hold another entry, without the
    // selection itself having changed.
    selectionChanged();
}

// Follows the first selected cell's row into m_entries. The pointer leads into that vector, so it
// must not be kept across showEntries; null means no selection or a row outside the list.
const JournalEntry *JournalWindow::selectedEntry() const
{
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int row = selected.front()->row();
    return row >= 0 && row < int(m_entries.size()) ? &m_entries[size_t(row)] : nullptr;
}

void JournalWindow::selectionChanged()
{
    const JournalEntry *entry = selectedEntry();
    m_reverse->setEnabled(entry && isPaymentKind(entry->kind));
}

// The reversal is booked first, then the main window moves to the household, and the slip is
// offered last, so a declined or failed print leaves the reversal standing.
void JournalWindow::reverseSelected()
{
    Prompts &prompts = m_services.prompts;
    const JournalEntry *entry = selectedEntry();
    if (!entry)
        return;
    const qint64 id = entry->id;
    // The first arg puts the id in %1; the call with three texts then fills %2 to %4 in one pass,
    // so a percent sign and digit inside a name is not taken for a place to fill.
    const InputAnswer reason = prompts.input(
        QStringLiteral("冲正第%1条：%2 %3 %4元。请输入冲正的原因：").arg(id).arg(entry->name, entryKindText(*entry), moneyText(entry->amount)),
        QStringLiteral("冲正"));
    if (!reason.confirmed)
        return;
    const Result<Reversal> reversal =
        reversePayment(m_office.subscribers(), id, reason.text, {m_office.settings().role, m_services.clock.now()});
    if (!reversal) {
        prompts.message(reversal.message(), PromptIcon::Warning);
        return;
    }
    // The household whose record moved is the one the main window shows now.
    m_office.setCurrentRecord(m_office.subscribers().recNo());
    m_view.showCurrentSubscriber();
    const SubscriberRecord &after = reversal->record;
    if (prompts.question(QStringLiteral("已冲正第%1条。%2的收视费现在缴至%3，欠费%4元。要打印冲正单吗?")
                             .arg(id)
                             .arg(after.name, dateText(after.paidUntil), moneyText(after.arrears)),
                         QStringLiteral("冲正"))) {
        // The amount is that of the reversal's own entry, not of the selected payment.
        Receipt slip = reversalSlip(after, reversal->entry.amount, m_services.clock.now().date());
        slip.number = reversal->receipt;
        noteSource(slip, reversal->entry.source);
        Stage &stage = m_view.stage();
        layOutReceipt(stage.receiptGrid(), slip);
        stage.showReceiptGrid();
        reportPrinted(prompts, m_services.printer.printGrid(stage.receiptGrid()));
    }
    // Runs whether or not a slip was printed. It replaces m_entries, so entry must not be used
    // after it.
    showEntries();
}

// Writes m_entries as they stand, without a new query: dates changed since the last load do not
// affect the list.
void JournalWindow::exportShown()
{
    const QString list = m_services.file(files::kList);
    if (Status s = writeJournalList(list, m_entries, m_services.clock.now()); !s) {
        m_services.prompts.message(QStringLiteral("清单生成失败：") + s.message(), PromptIcon::Warning);
        return;
    }
    // The table window gets the file's name, not the entries, so it opens only after the file has
    // been written.
    m_view.openTableWindow(files::kList);
}

} // namespace vendrel
