/*
 * Shows the fee settings of one household as they stand on a chosen day and stores a change that
 * starts on that day. The constructor reads the current record and its fee book, builds the
 * controls from the classes in the book and fills them through showSettings. save gathers the
 * controls into a HouseholdFee, asks first if the relief would end by it, writes it, then reloads
 * the book and fills the controls again. m_household is fixed when the window opens, and m_book
 * must be loaded before showSettings or save runs.
 */
#include "billing/ui/householdfeewindow.h"

#include "billing/householdfees.h"
#include "billing/paymentposting.h"
#include "billing/ui/reliefeditor.h"
#include "common/textconv.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "session/office.h"
#include "session/services.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vendrel {

HouseholdFeeWindow::HouseholdFeeWindow(const Services &services, Office &office, QWidget *parent)
    : QDialog(parent), m_services(services), m_office(office)
{
    setObjectName(QStringLiteral("householdFeeWindow"));
    setWindowTitle(QStringLiteral("本户收费"));
    setModal(true);
    setMinimumWidth(380);
    RecordDb &db = office.atCurrent();
    const Result<SubscriberRecord> record = currentSubscriber(db);
    m_name = record ? record->name : QString();
    // Stays 0 without a current record; the window is then disabled below, so nothing is saved
    // under that id.
    m_household = record ? db.currentOrigin().record : 0;
    Result<FeeBook> book = loadFeeBook(db, office.settings().monthlyFee, m_household);
    if (book)
        m_book.emplace(std::move(*book));
    // Comes after the book is loaded, because the class rows are made from it, and before the
    // error check, because the heading carries the error text.
    buildControls();
    if (!record || !m_book) {
        m_heading->setText(!record ? record.message() : book.message());
        // Disables the buttons too, which keeps save from dereferencing an empty m_book.
        setEnabled(false);
        return;
    }
    showSettings();
}

void HouseholdFeeWindow::buildControls()
{
    const QDate today = m_services.clock.now().date();
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_mainClass = new QComboBox(this);
    m_mainClass->setObjectName(QStringLiteral("mainClass"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("主机类别:"), m_mainClass);
    if (m_book) {
        // The standard class is offered even when the book has no entry for it, so that findData
        // in showSettings can find it for a household on that class.
        if (!m_book->feeClass(kStandardClass))
            m_mainClass->addItem(kStandardClassName, kStandardClass);
        for (const FeeClass &c : m_book->tables().classes) {
            if (!c.secondSet) {
                m_mainClass->addItem(c.name, c.id);
                continue;
            }
            auto *count = new QSpinBox(this);
            count->setObjectName(QStringLiteral("secondSets%1").arg(c.id));
            count->setRange(0, 2);
            count->setSuffix(QStringLiteral(" 台"));
            form->addRow(QStringLiteral("副机(%1):").arg(c.name), count);
            m_secondSets.emplace(c.id, count);
        }
    }
    m_from = new QDateEdit(today, this);
    m_from->setObjectName(QStringLiteral("changeFrom"));
    m_from->setCalendarPopup(true);
    m_from->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    form->addRow(QStringLiteral("生效日期:"), m_from);
    m_relief = new ReliefEditor(today, this);
    m_dues = new QLabel(this);
    m_dues->setObjectName(QStringLiteral("dues"));

    auto *ok = new QPushButton(QStringLiteral("确  定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto *close = new QPushButton(QStringLiteral("关  闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(ok, &QPushButton::clicked, this, &HouseholdFeeWindow::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addLayout(form);
    layout->addWidget(m_relief);
    layout->addWidget(m_dues);
    layout->addLayout(buttons);
}

void HouseholdFeeWindow::showSettings()
{
    const QDate today = m_services.clock.now().date();
    // Goes to the 1st before adding the month: 31 January becomes 1 January, then 1 February.
    const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
    m_heading->setText(QStringLiteral("用户: %1").arg(m_name));
    // The settings from the day in the box: after a change made from a later day, the change.
    const HouseholdFee *fee = m_book->settingsOn(m_household, m_from->date());
    // Without settings on that day the boxes show the defaults of HouseholdFee.
    const HouseholdFee shown = fee ? *fee : HouseholdFee{m_household, today};
    m_mainClass->setCurrentIndex(m_mainClass->findData(shown.mainClass));
    // Back to 0 first: save stores no class with a count of 0, so a class missing from the list
    // below has to read as none.
    for (auto &[id, box] : m_secondSets)
        box->setValue(0);
    for (const SecondSets &sets : shown.secondSets)
        if (const auto box = m_secondSets.find(sets.feeClass); box != m_secondSets.end())
            box->second->setValue(sets.count);
    m_relief->showRelief(shown.relief);
    m_dues->setText(QStringLiteral("本月应缴: %1元      下月应缴: %2元")
                        .arg(moneyText(m_book->due(m_household, QDate(today.year(), today.month(), 1))),
                             moneyText(m_book->due(m_household, nextMonth))));
}

void HouseholdFeeWindow::save()
{
    Prompts &prompts = m_services.prompts;
    const Result<Relief> relief = m_relief->relief();
    if (!relief) {
        prompts.message(relief.message(), PromptIcon::Warning);
        return;
    }
    HouseholdFee fee{m_household, m_from->date(), m_mainClass->currentData().toLongLong(), {}, *relief};
    for (const auto &[id, box] : m_secondSets)
        if (box->value() > 0)
            fee.secondSets.push_back({id, box->value()});
    // The relief is said to run to the day before the change: a change from 10 May names 9 May.
    // Answering no returns before anything is written.
    if (reliefEnds(*m_book, fee)
        && !prompts.question(QStringLiteral("增加副机后，本户的减免到%1为止。是否继续?").arg(dateText(fee.from.addDays(-1)))))
        return;
    const Actor actor{m_office.settings().role, m_services.clock.now()};
    if (Status s = changeHouseholdFee(m_office.atCurrent(), *m_book, fee, actor); !s) {
        prompts.message(s.message(), PromptIcon::Warning);
        return;
    }
    // Read afresh so that the dues shown next are worked out with the stored change.
    Result<FeeBook> book = loadFeeBook(m_office.atCurrent(), m_office.settings().monthlyFee, m_household);
    if (book)
        m_book.emplace(std::move(*book));
    showSettings();
    prompts.message(QStringLiteral("本户收费设置已保存"));
}

} // namespace vendrel
