/*
 * Measures what happens when the main window first shows: the arrears list opens in a table
 * window, then the reminder check runs behind the continue button. The constructor opens the main
 * window without showing it, and startUp shows it and plays the user. The table is modal and holds
 * its caller in its own event loop, so a timer queued beforehand has to close it from inside.
 */
#include "remindersbench.h"

#include "mainwindow/ui/browsingdisplay.h"
#include "printing/ui/ledgertablewindow.h"
#include "printing/ui/printgridview.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace vendrel::bench {

void closeNextTableWindow()
{
    // If the active modal window is not a ledger table when the timer fires, nothing is closed.
    QTimer::singleShot(0, qApp, [] {
        if (auto *table = qobject_cast<LedgerTableWindow *>(QApplication::activeModalWidget()))
            table->done(0);
    });
}

RemindersBench::RemindersBench(const OfficeGenerator &office, const QString &dir)
    : m_clock(office.now()),
      m_printer(Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a"))), m_clock, nullptr,
                QtPrinter::Destination::PdfFolder),
      m_services{m_clock, m_prompts, m_files, m_printer, Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a")))}
{
    QDir().mkpath(dir);
    check(office.writeOffice(dir));
    m_window = std::make_unique<MainWindow>(
        m_services, RunSettings{OfficeGenerator::kMonthlyFee, Money::fromYuan(50), {}, QStringLiteral("管理员")}, nullptr, [] {});
    if (m_window->hasEnded())
        fail(QStringLiteral("the main window ended the run"));
}

RemindersBench::~RemindersBench() = default;

std::vector<Measurement> RemindersBench::measurements()
{
    return {{"startup_reminders", [this] { startUp(); }, {}}};
}

void RemindersBench::startUp()
{
    bool tableShown = false;
    m_window->show();
    // Queued after show, so the events show posted come first. The lambda writes to a local
    // variable, which is still alive because processEvents runs below in the same function.
    QTimer::singleShot(0, qApp, [&tableShown] {
        if (auto *table = qobject_cast<LedgerTableWindow *>(QApplication::activeModalWidget())) {
            tableShown = table->table()->model()->rowCount() > 1; // the list and its total row
            table->done(0);
        }
    });
    QCoreApplication::processEvents();
    // Still false if no table was open when the timer fired, or if it held no more than the total
    // row.
    if (!tableShown)
        fail(QStringLiteral("the arrears list was not shown"));
    QPushButton *next = m_window->browsing().continueButton();
    if (next->isHidden())
        fail(QStringLiteral("no 请继续 after the arrears list"));
    next->click();
    QCoreApplication::processEvents();
    // An empty detail box means the click brought up no reminder.
    if (m_window->browsing().detailBox()->toPlainText().isEmpty())
        fail(QStringLiteral("no reminder was due"));
}

} // namespace vendrel::bench
