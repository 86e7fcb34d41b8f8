/*
 * Takes a cash or annual payment, or records a collection visit, for the current subscriber in one
 * fixed-size window. The constructor builds the controls for all jobs, then setUpForJob shows,
 * fills or disables them for the job at hand. Both ways of giving an amount end in the text of
 * m_amountBox, which confirm, amountEntered and referenceEntered check before pay posts it. A
 * posted payment or recorded visit closes the window with accept; a refused one shows its message
 * and leaves the window open for another try.
 */
#include "billing/ui/paymentwindow.h"

#include "billing/householdfees.h"
#include "billing/payment.h"
#include "platform/clock.h"
#include "printing/printgrid.h"
#include "printing/printreport.h"
#include "printing/receipt.h"
#include "session/office.h"
#include "session/services.h"
#include "shell/mainview.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace vendrel {

namespace {

const QString kPrintQuestion = QStringLiteral("是否要打印?");
const QString kQuestionTitle = QStringLiteral("提醒询问：");
const QString kVisitRecorded = QStringLiteral("已记录完毕");

QFont windowFont(int pointSize)
{
    QFont font(QStringLiteral("宋体"), pointSize);
    // The families are tried in this order, so a machine without the first font uses the next one
    // it has.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")});
    return font;
}

// An edit box that runs afterKey once it has handled a key press, Enter too.
class KeyReportingBox : public QLineEdit {
public:
    KeyReportingBox(std::function<void()> afterKey, QWidget *parent)
        : QLineEdit(parent), m_afterKey(std::move(afterKey))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // For Enter, returnPressed is emitted inside this call, so its slot has finished, and a
        // visit may already be recorded, by the time m_afterKey runs.
        QLineEdit::keyPressEvent(event);
        m_afterKey();
    }

private:
    std::function<void()> m_afterKey;
};

} // namespace

PaymentWindow::PaymentWindow(const Services &services, Office &office, MainView &view, PaymentJob job,
                             QWidget *parent)
    : QDialog(parent), m_services(services), m_office(office), m_view(view), m_job(job)
{
    setObjectName(QStringLiteral("paymentWindow"));
    setFont(windowFont(10));
    setFixedSize(kWidth, kHeight);
    buildControls();
    // Without a current record the window still opens, with an empty name in the heading and no
    // number or address.
    const Result<SubscriberRecord> record = currentSubscriber(office.atCurrent());
    setUpForJob(record ? record->name : QString());
    if (record) {
        m_userNumber->setText(record->userNumber);
        m_address->setText(record->address);
    }
    // Only now: filling the list selects its first item, which is no choice.
    connect(m_amountList, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The picked amount is copied to the amount box, which stays hidden in the cash job but is
        // the one place confirm and pay read. Index -1 means nothing is picked and copies nothing.
        if (index >= 0)
            m_amountBox->setText(m_amountList->itemText(index));
    });
}

void PaymentWindow::buildControls()
{
    const auto label = [this](const char *name, const QString &text, const QRect &rect) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(rect);
        return l;
    };
    m_heading = label("headingLabel", {}, QRect(16, 14, 360, 34));
    m_heading->setFont(windowFont(14));
    label("userNumberCaption", QStringLiteral("用户编号"), QRect(24, 206, 72, 20));
    m_userNumber = label("userNumberLabel", {}, QRect(100, 206, 180, 20));
    label("addressCaption", QStringLiteral("用户地址"), QRect(24, 228, 72, 20));
    m_address = label("addressLabel", {}, QRect(100, 228, 180, 44));
    m_address->setWordWrap(true);
    m_address->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_close = label("closeLabel", QStringLiteral("×"), QRect(389, 2, 18, 18));
    m_close->setAlignment(Qt::AlignCenter);
    m_close->setCursor(Qt::PointingHandCursor);
    // A label has no clicked signal, so eventFilter watches for the mouse press on it.
    m_close->installEventFilter(this);

    m_paymentCaption = label("paymentCaption", QStringLiteral("缴    费"), QRect(24, 96, 72, 24));
    m_amountList = new QComboBox(this);
    m_amountList->setObjectName(QStringLiteral("amountList"));
    m_amountList->setGeometry(100, 94, 130, 26);
    // Lies exactly over the amount list, so just one of the two may be visible: the list by
    // default, this box in the annual job.
    m_amountBox = new QLineEdit(this);
    m_amountBox->setObjectName(QStringLiteral("amountBox"));
    m_amountBox->setGeometry(100, 94, 130, 26);
    m_amountBox->hide();
    connect(m_amountBox, &QLineEdit::returnPressed, this, &PaymentWindow::amountEntered);

    m_hint = label("hintLabel", QStringLiteral("日期请按\"20020101\"格式填写。按回车记账结束"), QRect(244, 80, 156, 56));
    m_hint->setWordWrap(true);

    m_visitCaption = label("visitDateCaption", QStringLiteral("催收日期"), QRect(24, 166, 72, 24));
    // After every key the main window shows the log as it now is.
    m_visitDate = new KeyReportingBox([this] { m_view.refreshDisplay(); }, this);
    m_visitDate->setObjectName(QStringLiteral("visitDateBox"));
    m_visitDate->setGeometry(100, 164, 130, 26);
    connect(m_visitDate, &QLineEdit::returnPressed, this, &PaymentWindow::visitDateEntered);

    m_ok = new QPushButton(QStringLiteral("确  定"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setGeometry(292, 252, 96, 34);
    // Enter in a box acts through the box alone: a default button would post a second time.
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &PaymentWindow::confirm);
    buildMethodControls();
}

// In the free band between the amount and the visit date, and to the right of
// the visit date: no control of the window moves.
void PaymentWindow::buildMethodControls()
{
    m_methodCaption = new QLabel(QStringLiteral("收款方式"), this);
    m_methodCaption->setObjectName(QStringLiteral("methodCaption"));
    m_methodCaption->setGeometry(24, 130, 72, 24);
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("methodList"));
    m_method->setGeometry(100, 128, 130, 26);
    if (const Result<std::vector<PayMethod>> methods = readPayMethods(m_office.subscribers()))
        for (const PayMethod &method : *methods)
            if (!method.retired)
                m_method->addItem(method.name);
    // Also covers a failed read of the methods and a list where every method is retired: cash can
    // still be taken.
    if (m_method->count() == 0)
        m_method->addItem(kCashMethod);
    m_referenceCaption = new QLabel(QStringLiteral("交易单号"), this);
    m_referenceCaption->setObjectName(QStringLiteral("referenceCaption"));
    m_referenceCaption->setGeometry(244, 140, 156, 20);
    m_reference = new QLineEdit(this);
    m_reference->setObjectName(QStringLiteral("referenceBox"));
    m_reference->setGeometry(244, 164, 156, 26);
    m_reference->setMaxLength(kMaxReferenceLength);
    connect(m_reference, &QLineEdit::returnPressed, this, &PaymentWindow::referenceEntered);
    // Tab goes from the amount to the method and its reference, then on as before.
    setTabOrder(m_amountBox, m_method);
    setTabOrder(m_method, m_reference);
    connect(m_method, &QComboBox::currentIndexChanged, this, &PaymentWindow::methodChosen);
    // The items were added before the signal was connected, so the reference box is hidden or
    // shown for the first method by this call.
    methodChosen();
}

void PaymentWindow::methodChosen()
{
    const bool cash = m_method->currentText() == kCashMethod;
    m_referenceCaption->setVisible(!cash);
    m_reference->setVisible(!cash);
    // While the window is being built it is not visible yet, and the focus is left to setUpForJob.
    // Later, choosing a method other than cash moves the operator on to the reference.
    if (!cash && isVisible())
        m_reference->setFocus();
}

// Cash is given as an empty source, so text left in the hidden reference box from another method
// is not posted with it.
PaymentSource PaymentWindow::source() const
{
    if (m_method->currentText() == kCashMethod)
        return {};
    return {m_method->currentText(), m_reference->text().trimmed(), {}};
}

// Enter in the reference box pays as 确定 does.
void PaymentWindow::referenceEntered()
{
    // With no amount Enter does nothing here, so confirm is not reached without something to pay.
    if (!m_amountBox->text().isEmpty())
        confirm();
}

// Multiples of the household's own due today; a free household is told it pays nothing by the month.
void PaymentWindow::fillCashAmounts(const QString &name)
{
    const RecordDb &db = m_office.atCurrent();
    const Result<Money> due =
        householdDue(db, m_office.settings().monthlyFee, db.currentOrigin().record, m_services.clock.now().date());
    if (!due) {
        m_heading->setText(due.message());
        return;
    }
    // No amounts are offered when nothing is due: the list stays empty, the amount box is never
    // filled, and so no cash payment can be posted. The message replaces the heading that
    // setUpForJob has just set.
    if (due->isZero()) {
        m_heading->setText(freeHouseholdMessage(name));
        return;
    }
    m_amountList->addItems(cashAmountTexts(*due));
}

// Heading first, amounts second in the cash job, because fillCashAmounts may overwrite the heading
// with an error or the message for a free household.
void PaymentWindow::setUpForJob(const QString &name)
{
    switch (m_job) {
    case PaymentJob::Cash:
        m_heading->setText(name + QStringLiteral("开始缴费喽"));
        m_visitDate->setEnabled(false);
        m_visitCaption->setEnabled(true);
        m_amountBox->setEnabled(false);
        fillCashAmounts(name);
        // Filling the list selects its first item. Clearing that makes the operator choose, and
        // lets a choice of the first item count as a change, which is what copies it to the amount
        // box.
        m_amountList->setCurrentIndex(-1);
        break;
    case PaymentJob::Annual:
        m_visitDate->setEnabled(false);
        m_visitCaption->setEnabled(true);
        m_heading->setText(name + QStringLiteral("享受优惠缴费喽"));
        m_amountBox->setEnabled(true);
        // The box takes the list's place, so the annual amount is typed freely instead of picked
        // from multiples of the due.
        m_amountBox->show();
        m_amountList->hide();
        m_amountBox->setFocus();
        break;
    case PaymentJob::Visit:
        // A visit brings in no money, so the method and both amount controls are switched off and
        // the date box gets the focus.
        m_method->setEnabled(false);
        m_heading->setText(QStringLiteral("你真的去催过") + name + QStringLiteral("吗?"));
        m_amountBox->setEnabled(false);
        m_amountList->setEnabled(false);
        m_visitDate->setFocus();
        break;
    }
}

bool PaymentWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_close && event->type() == QEvent::MouseButtonPress) {
        reject();
        // The press is used up here and does not reach the label.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The amount decides first, together with the job, and the visit date is looked at last. The date
// box is disabled in the payment jobs and the amount box in the visit job, so at most one branch
// applies; with nothing filled in, the button does nothing.
void PaymentWindow::confirm()
{
    if (!m_amountBox->text().isEmpty() && m_job == PaymentJob::Cash)
        pay(PaymentKind::Cash);
    else if (!m_amountBox->text().isEmpty() && m_job == PaymentJob::Annual)
        pay(PaymentKind::Annual);
    else if (!m_visitDate->text().isEmpty())
        recordVisit();
}

void PaymentWindow::amountEntered()
{
    if (m_job != PaymentJob::Annual || m_amountBox->text().isEmpty())
        return;
    // Another method's reference comes next; Enter there pays.
    if (m_method->currentText() != kCashMethod && m_reference->text().trimmed().isEmpty())
        m_reference->setFocus();
    else
        pay(PaymentKind::Annual);
}

void PaymentWindow::visitDateEntered()
{
    if (m_job == PaymentJob::Visit && !m_visitDate->text().isEmpty())
        recordVisit();
}

// Posts first and prints after: the payment is on record before the receipt is laid out, so
// answering no or a failed print does not undo it.
void PaymentWindow::pay(PaymentKind kind)
{
    Prompts &prompts = m_services.prompts;
    const PaymentDesk desk = PaymentDesk::of(m_services, m_office.settings());
    // The amount goes in as typed. On failure the return below skips accept, so the text is still
    // there to correct.
    const Result<Posting> posting = takePayment(m_office.atCurrent(), desk, kind, m_amountBox->text(), source());
    if (!posting) {
        prompts.message(posting.message(), PromptIcon::Warning);
        return;
    }
    PrintGrid &grid = m_view.stage().receiptGrid();
    Receipt receipt = paymentReceipt(posting->record, posting->amount, posting->record.paymentDate.date());
    receipt.number = posting->receipt;
    noteSource(receipt, posting->source);
    // Laid out before the question, so the grid holds this receipt even when it is not printed
    // now.
    layOutReceipt(grid, receipt);
    // The detail box shows the arrears as they now are, whatever the answer.
    m_view.showCurrentSubscriber();
    if (prompts.question(kPrintQuestion, kQuestionTitle)) {
        m_view.stage().showReceiptGrid();
        reportPrinted(prompts, m_services.printer.printGrid(grid));
    }
    // Closes the window after one posting, so the same amount cannot be posted again from it.
    accept();
}

void PaymentWindow::recordVisit()
{
    Prompts &prompts = m_services.prompts;
    // Today's date goes along with the typed one. If the visit is refused, the focus returns to
    // the date box and the window stays open.
    if (Status s = recordCollectionVisit(m_office.atCurrent(), m_visitDate->text(), m_services.clock.now().date()); !s) {
        prompts.message(s.message(), PromptIcon::Warning);
        m_visitDate->setFocus();
        return;
    }
    prompts.message(kVisitRecorded);
    accept();
}

} // namespace vendrel
