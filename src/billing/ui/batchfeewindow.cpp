/*
 * Puts one fee change on many households at once through a modal dialog. The constructor loads the
 * fee book a single time, and both the preview and the final write work from that copy. Each of
 * the two gathers its input afresh: one helper turns the village or the typed numbers into a list
 * of households, the other turns the remaining controls into a change, and either can refuse with
 * a message. Applying does not depend on an earlier preview, since it works out the same figures
 * itself and asks the operator to confirm them before writing.
 */
#include "billing/ui/batchfeewindow.h"

#include "billing/ui/reliefeditor.h"
#include "common/textconv.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "session/office.h"
#include "session/services.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/villageregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vendrel {

BatchFeeWindow::BatchFeeWindow(const Services &services, Office &office, QWidget *parent)
    : QDialog(parent), m_services(services), m_office(office)
{
    setObjectName(QStringLiteral("batchFeeWindow"));
    setWindowTitle(QStringLiteral("批量设置"));
    setModal(true);
    Result<FeeBook> book = loadFeeBook(office.subscribers(), office.settings().monthlyFee);
    if (book)
        m_book.emplace(std::move(*book));
    buildControls();
    // The controls are built even without a book, because the load error is shown in m_preview.
    // Disabling the window keeps the buttons from reaching preview and apply, which dereference
    // m_book without testing it.
    if (!m_book) {
        m_preview->setText(book.message());
        setEnabled(false);
    }
}

// Needs the attempt to load m_book to be over, since the class list is filled from it.
void BatchFeeWindow::buildControls()
{
    const QDate today = m_services.clock.now().date();
    m_byVillage = new QRadioButton(QStringLiteral("本村用户:"), this);
    m_byVillage->setObjectName(QStringLiteral("byVillage"));
    m_byVillage->setChecked(true);
    // Both radio buttons have the dialog as parent, so Qt makes them exclusive. That is why this
    // one needs no member: m_byVillage unchecked means the list is chosen.
    auto *byList = new QRadioButton(QStringLiteral("用户编号清单:"), this);
    byList->setObjectName(QStringLiteral("byList"));
    m_village = new QComboBox(this);
    m_village->setObjectName(QStringLiteral("village"));
    // A village file that cannot be read is not reported here. The box stays empty, and
    // chosenHouseholds then asks for a village.
    if (const Result<QStringList> villages = readVillages(m_services.files, m_services.file(files::kVillages)))
        m_village->addItems(*villages);
    m_numbers = new QPlainTextEdit(this);
    m_numbers->setObjectName(QStringLiteral("userNumbers"));
    m_numbers->setPlaceholderText(QStringLiteral("每行一个用户编号"));
    m_numbers->setMaximumHeight(70);

    m_mainClass = new QComboBox(this);
    m_mainClass->setObjectName(QStringLiteral("mainClass"));
    // The data 0 stands for no change; chosenFee leaves mainClass unset when it finds it.
    m_mainClass->addItem(QStringLiteral("(不变)"), 0);
    if (m_book) {
        // The standard class is offered even when the book holds no row for it. When it does, the
        // loop below adds it, so it is not listed twice.
        if (!m_book->feeClass(kStandardClass))
            m_mainClass->addItem(kStandardClassName, kStandardClass);
        for (const FeeClass &c : m_book->tables().classes)
            if (!c.secondSet)
                m_mainClass->addItem(c.name, c.id);
    }
    m_reliefChange = new QComboBox(this);
    m_reliefChange->setObjectName(QStringLiteral("reliefChange"));
    // The order matters: chosenFee reads the relief only when index 1 is selected.
    m_reliefChange->addItems({QStringLiteral("减免不变"), QStringLiteral("减免设为下面的内容")});
    m_relief = new ReliefEditor(today, this);
    // The default is the first of next month: 31 January goes to 1 January and then to 1 February,
    // and any day in December gives 1 January of the next year.
    m_from = new QDateEdit(QDate(today.year(), today.month(), 1).addMonths(1), this);
    m_from->setObjectName(QStringLiteral("changeFrom"));
    m_from->setCalendarPopup(true);
    m_from->setDisplayFormat(QStringLiteral("yyyy年M月d日"));

    auto *form = new QFormLayout;
    form->addRow(m_byVillage, m_village);
    form->addRow(byList, m_numbers);
    form->addRow(QStringLiteral("主机类别:"), m_mainClass);
    form->addRow(QStringLiteral("减免:"), m_reliefChange);
    form->addRow(QStringLiteral("生效日期:"), m_from);

    m_preview = new QLabel(QStringLiteral("请先预览"), this);
    m_preview->setObjectName(QStringLiteral("preview"));
    auto *previewButton = new QPushButton(QStringLiteral("预  览"), this);
    previewButton->setObjectName(QStringLiteral("previewButton"));
    auto *ok = new QPushButton(QStringLiteral("确  定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto *close = new QPushButton(QStringLiteral("关  闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(previewButton, &QPushButton::clicked, this, &BatchFeeWindow::preview);
    connect(ok, &QPushButton::clicked, this, &BatchFeeWindow::apply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_preview, 1);
    buttons->addWidget(previewButton);
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_relief);
    layout->addLayout(buttons);
}

// Only the side picked by the radio button is read; whatever stands in the other one is ignored.
Result<std::vector<qint64>> BatchFeeWindow::chosenHouseholds()
{
    RecordDb &db = m_office.subscribers();
    if (m_byVillage->isChecked()) {
        if (m_village->currentText().isEmpty())
            return Status::error(StatusCode::RefusedInput, QStringLiteral("请选择村名"));
        return householdsOfVillage(db, m_village->currentText());
    }
    QStringList numbers;
    // Spaces around a number and blank lines are dropped, so "1001", an empty line and " 1002 "
    // give two numbers. Repeated numbers are passed on as typed.
    for (const QString &line : m_numbers->toPlainText().split(u'\n'))
        if (!line.trimmed().isEmpty())
            numbers << line.trimmed();
    if (numbers.isEmpty())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("请输入用户编号，每行一个"));
    return householdsNumbered(db, numbers);
}

// A member of the result left unset means that part of the household's fees stays as it is.
Result<BatchFee> BatchFeeWindow::chosenFee() const
{
    BatchFee batch;
    batch.from = m_from->date();
    if (const qint64 id = m_mainClass->currentData().toLongLong(); id != 0)
        batch.mainClass = id;
    // The editor is read only when a relief is to be set, so an unfinished entry in it cannot
    // block a change of class alone.
    if (m_reliefChange->currentIndex() == 1) {
        const Result<Relief> relief = m_relief->relief();
        if (!relief)
            return relief.status();
        batch.relief = *relief;
    }
    if (!batch.mainClass && !batch.relief)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("请选择要设置的类别或减免"));
    return batch;
}

// Writes nothing. When both inputs are refused, the message about the households is shown.
void BatchFeeWindow::preview()
{
    const Result<std::vector<qint64>> households = chosenHouseholds();
    const Result<BatchFee> batch = chosenFee();
    if (!households || !batch) {
        m_preview->setText(!households ? households.message() : batch.message());
        return;
    }
    const BatchPreview seen = previewBatch(*m_book, *households, *batch, m_services.clock.now().date());
    m_preview->setText(QStringLiteral("共%1户，设置后下月应收合计%2元").arg(seen.households).arg(moneyText(seen.nextMonthTotal)));
}

void BatchFeeWindow::apply()
{
    Prompts &prompts = m_services.prompts;
    const Result<std::vector<qint64>> households = chosenHouseholds();
    const Result<BatchFee> batch = chosenFee();
    if (!households || !batch) {
        prompts.message(!households ? households.message() : batch.message(), PromptIcon::Warning);
        return;
    }
    // Worked out again from the controls, which may have changed since the last preview, so the
    // question states what will really be written.
    const BatchPreview seen = previewBatch(*m_book, *households, *batch, m_services.clock.now().date());
    if (!prompts.question(QStringLiteral("将为%1户设置收费，设置后下月应收合计%2元。是否继续?")
                              .arg(seen.households)
                              .arg(moneyText(seen.nextMonthTotal))))
        return;
    // Taken after the question is answered, so the time passed on is that of the confirmation.
    const Actor actor{m_office.settings().role, m_services.clock.now()};
    // A failure leaves the dialog open with the input in place for another try; only success
    // closes it.
    if (Status s = applyBatch(m_office.subscribers(), *m_book, *households, *batch, actor); !s) {
        prompts.message(QStringLiteral("批量设置没有完成，所有用户保持原样：") + s.message(), PromptIcon::Warning);
        return;
    }
    prompts.message(QStringLiteral("已为%1户设置收费").arg(seen.households));
    accept();
}

} // namespace vendrel
