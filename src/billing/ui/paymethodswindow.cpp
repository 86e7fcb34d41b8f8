/*
 * Lists the payment methods in a table and carries out adding, retiring, bringing back and
 * deleting them. The buttons for these go through change(), which passes the request to storage,
 * tells a failure and has reload() read the list again, so the table shows what is stored and not
 * what was asked for. m_methods and the table rows keep the same order; selected() depends on that
 * to turn a row into a method. selectionChanged() then sets the two lower buttons to what the
 * selected method allows.
 */
#include "billing/ui/paymethodswindow.h"

#include "billing/paymentsource.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/ui/rowtable.h"
#include "session/office.h"
#include "session/services.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vendrel {

PayMethodsWindow::PayMethodsWindow(const Services &services, Office &office, QWidget *parent)
    : QDialog(parent), m_services(services), m_office(office)
{
    setObjectName(QStringLiteral("payMethodsWindow"));
    setWindowTitle(QStringLiteral("收款方式"));
    setModal(true);
    resize(420, 360);
    // The controls must exist first: reload() fills m_table and sets the buttons.
    buildControls();
    reload();
}

void PayMethodsWindow::buildControls()
{
    m_table = rowTable(QStringLiteral("methodTable"), {QStringLiteral("收款方式"), QStringLiteral("状态")}, this);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameBox"));
    auto *add = new QPushButton(QStringLiteral("添加"), this);
    add->setObjectName(QStringLiteral("addButton"));
    auto *adding = new QHBoxLayout;
    adding->addWidget(new QLabel(QStringLiteral("新的收款方式:"), this));
    adding->addWidget(m_name, 1);
    adding->addWidget(add);

    m_retire = new QPushButton(QStringLiteral("停用"), this);
    m_retire->setObjectName(QStringLiteral("retireButton"));
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_retire);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(adding);
    layout->addLayout(buttons);

    connect(m_table, &QTableWidget::itemSelectionChanged, this, &PayMethodsWindow::selectionChanged);
    connect(add, &QPushButton::clicked, this, [this] {
        change(MethodChange::Add, m_name->text());
        // change() has already reloaded m_methods, so the trimmed name being there means the list
        // holds it and the box can be emptied. A name that did not get in stays in the box to be
        // corrected.
        if (m_name->text().trimmed().isEmpty() || std::any_of(m_methods.begin(), m_methods.end(), [&](const PayMethod &m) {
                return m.name == m_name->text().trimmed();
            }))
            m_name->clear();
    });
    connect(m_retire, &QPushButton::clicked, this, [this] {
        if (const PayMethod *method = selected())
            change(method->retired ? MethodChange::BringBack : MethodChange::Retire, method->name);
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (const PayMethod *method = selected())
            change(MethodChange::Delete, method->name);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void PayMethodsWindow::reload()
{
    Result<std::vector<PayMethod>> read = readPayMethods(m_office.subscribers());
    if (!read)
        m_services.prompts.message(QStringLiteral("读不出收款方式：") + read.message(), PromptIcon::Warning);
    // A failed read leaves an empty list, so no row of an earlier read can still be acted on.
    m_methods = read ? std::move(*read) : std::vector<PayMethod>{};
    m_table->setRowCount(int(m_methods.size()));
    for (int row = 0; row < int(m_methods.size()); ++row) {
        const PayMethod &m = m_methods[size_t(row)];
        m_table->setItem(row, 0, new QTableWidgetItem(m.name));
        // Retired is tested first, so a built-in method that is retired shows 已停用 without 固有.
        m_table->setItem(row, 1, new QTableWidgetItem(m.retired ? QStringLiteral("已停用")
                                                      : m.builtIn ? QStringLiteral("在用（固有）")
                                                                  : QStringLiteral("在用")));
    }
    m_table->resizeColumnsToContents();
    // The selected row can stay the same while its method has changed, for instance from in use to
    // retired, so the buttons are set here without waiting for a selection signal.
    selectionChanged();
}

const PayMethod *PayMethodsWindow::selected() const
{
    const QList<QTableWidgetItem *> items = m_table->selectedItems();
    const int row = items.isEmpty() ? -1 : items.front()->row();
    // The upper bound matters during reload(), when m_methods is already the new list while the
    // table may still have more rows. The pointer goes into m_methods and is good only until the
    // next reload().
    return row >= 0 && row < int(m_methods.size()) ? &m_methods[size_t(row)] : nullptr;
}

void PayMethodsWindow::selectionChanged()
{
    const PayMethod *method = selected();
    // Cash can never be retired here; another built-in method can be, though line by line the
    // delete button stays off for it.
    m_retire->setEnabled(method && method->name != kCashMethod);
    m_retire->setText(method && method->retired ? QStringLiteral("启用") : QStringLiteral("停用"));
    m_delete->setEnabled(method && !method->builtIn);
}

void PayMethodsWindow::change(MethodChange change, const QString &name)
{
    const Status done =
        changePayMethod(m_office.subscribers(), change, name, {m_office.settings().role, m_services.clock.now()});
    if (!done)
        m_services.prompts.message(done.message(), PromptIcon::Warning);
    // name may refer to a string inside m_methods, which reload() replaces, so it must not be used
    // after this call.
    reload();
}

} // namespace vendrel
