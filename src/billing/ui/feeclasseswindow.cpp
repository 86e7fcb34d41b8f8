/*
 * Lists the fee classes with today's price and number of households, and lets the operator add a
 * class or set a price from a date on. Selecting a class fills the second table with its prices.
 * Both changes go straight to the subscriber database and are followed by a reload, which reads
 * the fee book anew and refills the tables. The class id stored in the table cells ties a selected
 * row to the book.
 */
#include "billing/ui/feeclasseswindow.h"

#include "billing/householdfees.h"
#include "common/textconv.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/ui/rowtable.h"
#include "session/office.h"
#include "session/services.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vendrel {

namespace {

// The id goes into every cell of the row, so selectedClass can read it from whichever selected
// item comes first. The row must already exist, so callers set the row count before this.
void setRow(QTableWidget *t, int row, const QStringList &cells, qint64 id = 0)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        item->setData(Qt::UserRole, id);
        t->setItem(row, c, item);
    }
}

} // namespace

FeeClassesWindow::FeeClassesWindow(const Services &services, Office &office, QWidget *parent)
    : QDialog(parent), m_services(services), m_office(office)
{
    setObjectName(QStringLiteral("feeClassesWindow"));
    setWindowTitle(QStringLiteral("收费标准"));
    setModal(true);
    resize(720, 460);
    buildControls();
    reload();
}

void FeeClassesWindow::buildControls()
{
    m_classes = rowTable(QStringLiteral("classTable"),
                      {QStringLiteral("类别"), QStringLiteral("主机/副机"), QStringLiteral("现行月价(元)"), QStringLiteral("户数")}, this);
    m_prices = rowTable(QStringLiteral("priceTable"), {QStringLiteral("起始日期"), QStringLiteral("月价(元)")}, this);
    // Selecting a class is what normally refreshes the price table; reload also does so directly.
    connect(m_classes, &QTableWidget::itemSelectionChanged, this, &FeeClassesWindow::showPrices);

    m_newName = new QLineEdit(this);
    m_newName->setObjectName(QStringLiteral("newClassName"));
    m_newKind = new QComboBox(this);
    m_newKind->setObjectName(QStringLiteral("newClassKind"));
    // The data tells whether the class is for the second set; addClass passes it on as a bool.
    m_newKind->addItem(QStringLiteral("主机"), false);
    m_newKind->addItem(QStringLiteral("副机"), true);
    auto *add = new QPushButton(QStringLiteral("新增类别"), this);
    add->setObjectName(QStringLiteral("addClassButton"));
    connect(add, &QPushButton::clicked, this, &FeeClassesWindow::addClass);
    auto *newClass = new QHBoxLayout;
    newClass->addWidget(new QLabel(QStringLiteral("名称:"), this));
    newClass->addWidget(m_newName);
    newClass->addWidget(m_newKind);
    newClass->addWidget(add);

    m_price = new QLineEdit(this);
    m_price->setObjectName(QStringLiteral("priceBox"));
    m_priceFrom = new QDateEdit(m_services.clock.now().date(), this);
    m_priceFrom->setObjectName(QStringLiteral("priceFrom"));
    m_priceFrom->setCalendarPopup(true);
    m_priceFrom->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    auto *set = new QPushButton(QStringLiteral("设定价格"), this);
    set->setObjectName(QStringLiteral("setPriceButton"));
    connect(set, &QPushButton::clicked, this, &FeeClassesWindow::setPrice);
    auto *newPrice = new QHBoxLayout;
    newPrice->addWidget(new QLabel(QStringLiteral("月价(元):"), this));
    newPrice->addWidget(m_price);
    newPrice->addWidget(new QLabel(QStringLiteral("起始:"), this));
    newPrice->addWidget(m_priceFrom);
    newPrice->addWidget(set);

    auto *tables = new QHBoxLayout;
    tables->addWidget(m_classes, 3);
    tables->addWidget(m_prices, 2);
    auto *close = new QPushButton(QStringLiteral("关  闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tables);
    layout->addWidget(new QLabel(QStringLiteral("选中的类别从起始日期起按新价格结转，以前的月份不变"), this));
    layout->addLayout(newPrice);
    layout->addLayout(newClass);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void FeeClassesWindow::reload()
{
    // Remembered by id, because the rows are rewritten below and a class may move to another row.
    const qint64 selected = selectedClass();
    Result<FeeBook> book = loadFeeBook(m_office.subscribers(), m_office.settings().monthlyFee);
    if (!book) {
        m_services.prompts.message(book.message(), PromptIcon::Warning);
        // Without a book showPrices finds no stored prices. The class table keeps its earlier
        // rows.
        m_book.reset();
        return;
    }
    m_book.emplace(std::move(*book));
    // A copy, because the standard class may be added to it for display without changing the book.
    std::vector<FeeClass> classes = m_book->tables().classes;
    if (!m_book->feeClass(kStandardClass))
        classes.insert(classes.begin(), {kStandardClass, kStandardClassName, false});
    const QDate today = m_services.clock.now().date();
    // Households whose main set is in a class other than the standard one. Second-set classes are
    // skipped, since they say nothing about the main set. With 200 households, 30 in one such
    // class and 20 in another, others is 50 and the standard row shows 150.
    int others = 0;
    for (const FeeClass &c : classes)
        others += c.id == kStandardClass || c.secondSet ? 0 : m_book->householdsIn(c.id, today);
    // Every household whose main set is in no other class pays 标准.
    const int households = std::max(0, m_office.subscribers().recordCount() - 1);
    m_classes->setRowCount(int(classes.size()));
    for (int row = 0; row < int(classes.size()); ++row) {
        const FeeClass &c = classes[size_t(row)];
        const int count = c.id == kStandardClass ? households - others : m_book->householdsIn(c.id, today);
        setRow(m_classes, row,
               {c.name, c.secondSet ? QStringLiteral("副机") : QStringLiteral("主机"), moneyText(m_book->price(c.id, today)),
                QString::number(count)},
               c.id);
        if (c.id == selected)
            m_classes->selectRow(row);
    }
    // Nothing was selected, as on opening, so the first row is taken.
    if (selected == 0)
        m_classes->selectRow(0);
    // Called directly because selecting a row that is already selected sends no signal, though its
    // prices may just have changed.
    showPrices();
}

// Gives 0 when no row is selected, which callers treat as no class.
qint64 FeeClassesWindow::selectedClass() const
{
    const QList<QTableWidgetItem *> items = m_classes->selectedItems();
    return items.isEmpty() ? 0 : items.front()->data(Qt::UserRole).toLongLong();
}

void FeeClassesWindow::showPrices()
{
    const qint64 feeClass = selectedClass();
    std::vector<FeePrice> prices;
    if (m_book)
        for (const FeePrice &p : m_book->tables().prices)
            if (p.feeClass == feeClass)
                prices.push_back(p);
    // With no stored price, the standard class is shown at the monthly fee from the settings. The
    // invalid date marks a price without a start, shown as 最初.
    if (prices.empty() && feeClass == kStandardClass)
        prices.push_back({kStandardClass, QDate(), m_office.settings().monthlyFee});
    m_prices->setRowCount(int(prices.size()));
    for (int row = 0; row < int(prices.size()); ++row) {
        const FeePrice &p = prices[size_t(row)];
        setRow(m_prices, row, {p.from.isValid() ? dateText(p.from) : QStringLiteral("最初"), moneyText(p.price)});
    }
}

// The name is passed on as typed, and a refusal leaves it in the box to be corrected.
void FeeClassesWindow::addClass()
{
    const Actor actor{m_office.settings().role, m_services.clock.now()};
    const Result<qint64> added = addFeeClassJournalled(m_office.subscribers(), m_office.settings().monthlyFee, m_newName->text(),
                                                       m_newKind->currentData().toBool(), actor);
    if (!added) {
        m_services.prompts.message(added.message(), PromptIcon::Warning);
        return;
    }
    m_newName->clear();
    reload();
    // Selects the new class by its returned id, so that a price can be set for it at once.
    for (int row = 0; row < m_classes->rowCount(); ++row)
        if (m_classes->item(row, 0)->data(Qt::UserRole).toLongLong() == *added)
            m_classes->selectRow(row);
}

void FeeClassesWindow::setPrice()
{
    Prompts &prompts = m_services.prompts;
    const qint64 feeClass = selectedClass();
    // Empty when the text is no amount, which is then refused together with a missing selection.
    const std::optional<Money> price = moneyFromText(m_price->text().trimmed());
    if (feeClass == 0 || !price) {
        prompts.message(QStringLiteral("请先选中类别，并输入月价(元)"), PromptIcon::Warning);
        return;
    }
    RecordDb &db = m_office.subscribers();
    // The last rollover tells which months are already charged. If it cannot be read, no price is
    // set.
    const Result<QDate> lastRollover = systemBillingDay(db);
    if (!lastRollover) {
        prompts.message(lastRollover.message(), PromptIcon::Warning);
        return;
    }
    const QDate from = m_priceFrom->date();
    // The question comes only when the start date reaches into months already charged; an empty
    // text means there are none. Declining writes nothing and keeps the typed price.
    if (const QString charged = monthsAlreadyCharged(from, *lastRollover); !charged.isEmpty() && !prompts.question(pastPriceQuestion(charged)))
        return;
    const Actor actor{m_office.settings().role, m_services.clock.now()};
    if (Status s = setPriceFrom(db, m_office.settings().monthlyFee, {feeClass, from, *price}, actor); !s) {
        prompts.message(s.message(), PromptIcon::Warning);
        return;
    }
    m_price->clear();
    // The class stays selected through the reload, so its new price shows in the second table.
    reload();
}

} // namespace vendrel
