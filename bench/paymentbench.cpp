/*
 * Takes payments on one generated office and types into a payment window over a second one, so
 * each measurement meets the state only its own office holds. The constructor does all the untimed
 * set-up: it writes both offices, opens the first as a plain Office and shows the second behind a
 * main window. The closures from measurements() then work on these members, so the bench must
 * outlive them. The undo stands right after the cash payment in the list and acts on the same
 * current household.
 */
#include "paymentbench.h"

#include "billing/paymentposting.h"
#include "billing/ui/paymentwindow.h"
#include "billing/undopayment.h"
#include "printing/receipt.h"
#include "storage/datafiles.h"
#include "storage/subscriberdb.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>

namespace vendrel::bench {

namespace {

// A household in the middle of the file.
int middleSubscriber(const RecordDb &db)
{
    // Counted from 1: 1,000 records give 501 and a single record gives 1, so the result lies
    // within any file that is not empty.
    return db.recordCount() / 2 + 1;
}

Locations locationsIn(const QString &dir)
{
    return Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a")));
}

} // namespace

void YesPrompts::message(const QString &text, PromptIcon, const QString &)
{
    fail(QStringLiteral("unexpected message: ") + text);
}

// There is no answer to return here; this relies on fail not coming back.
InputAnswer YesPrompts::input(const QString &, const QString &title, const QString &)
{
    fail(QStringLiteral("unexpected input box: ") + title);
}

// The initializers read m_clock, m_prompts, m_files and m_printer, so the class must go on
// declaring those before the two Services.
PaymentBench::PaymentBench(const OfficeGenerator &office, const QString &dir)
    : m_printer(locationsIn(dir), m_clock, nullptr, QtPrinter::Destination::PdfFolder),
      m_payServices{m_clock, m_prompts, m_files, m_printer, locationsIn(QDir(dir).filePath(QStringLiteral("pay")))},
      m_visitServices{m_clock, m_prompts, m_files, m_printer, locationsIn(QDir(dir).filePath(QStringLiteral("visit")))}
{
    for (const Services *s : {&m_payServices, &m_visitServices}) {
        QDir().mkpath(s->locations.programDir());
        check(office.writeOffice(s->locations.programDir()));
    }
    // Opened as the main window opens it, so the payments find what its setup prepares.
    auto db = openSubscriberDatabase(m_files, m_payServices.file(files::kSubscribers), m_clock.now());
    if (!db)
        fail(db.message());
    m_office = std::make_unique<Office>(std::move(*db), RunSettings{Money::fromYuan(30), Money::fromYuan(100), {}, QStringLiteral("管理员")});
    m_office->setCurrentRecord(middleSubscriber(m_office->subscribers()));

    // No arrears threshold: the start-up reminders would hold the window behind their list.
    m_window = std::make_unique<MainWindow>(m_visitServices, RunSettings{Money::fromYuan(30), Money::fromYuan(0), {}, QStringLiteral("管理员")},
                                            nullptr, [] {});
    if (m_window->hasEnded())
        fail(QStringLiteral("the main window ended the run"));
    m_window->show();
    // Runs the events that showing the window posted before its office is used and the payment
    // window is built on it.
    QCoreApplication::processEvents();
    Office &shown = m_window->office();
    shown.setCurrentRecord(middleSubscriber(shown.subscribers()));
    m_visitWindow = std::make_unique<PaymentWindow>(m_visitServices, shown, *m_window, PaymentJob::Visit,
                                                    m_window.get());
    m_visitWindow->show();
    QCoreApplication::processEvents();
}

// Members go in reverse order of declaration: the visit window before the main window whose office
// it was given, the printer and clock after everything built on them.
PaymentBench::~PaymentBench() = default;

std::vector<Measurement> PaymentBench::measurements()
{
    // Each WeChat run raises the counter first, so the references are 420001, 420002 and so on,
    // and none repeats within one bench.
    return {
        {"pay_cash", [this] { pay(int(PaymentKind::Cash)); }, {}},
        {"undo_payment", [this] { undo(); }, {}},
        {"pay_annual", [this] { pay(int(PaymentKind::Annual)); }, {}},
        {"pay_wechat",
         [this] { pay(int(PaymentKind::Cash), {QStringLiteral("微信"), QStringLiteral("42000%1").arg(++m_references), {}}); },
         {}},
        {"visit_key", [this] { visitKey(); }, {}},
    };
}

void PaymentBench::pay(int kind, const PaymentSource &source)
{
    const Result<Posting> posting = takePayment(m_office->atCurrent(), PaymentDesk::of(m_payServices, m_office->settings()),
                                                PaymentKind(kind), QStringLiteral("90"), source);
    if (!posting)
        fail(posting.message());
    // The same grid serves every payment, so the time covers laying the receipt out and no new
    // grid.
    layOutReceipt(m_receiptGrid, paymentReceipt(posting->record, posting->amount, m_clock.today()));
}

void PaymentBench::undo()
{
    if (!undoPayment(m_office->atCurrent(), PaymentDesk::of(m_payServices, m_office->settings())))
        fail(QStringLiteral("the payment was not undone"));
}

void PaymentBench::visitKey()
{
    auto *box = m_visitWindow->findChild<QLineEdit *>(QStringLiteral("visitDateBox"));
    if (!box)
        fail(QStringLiteral("no collection date box"));
    // sendEvent delivers the key before it returns; processEvents then runs what the key posted,
    // which puts that work inside the measured time.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    QApplication::sendEvent(box, &press);
    QCoreApplication::processEvents();
    if (box->text() != QStringLiteral("2"))
        fail(QStringLiteral("the key did not reach the collection date box"));
}

} // namespace vendrel::bench
