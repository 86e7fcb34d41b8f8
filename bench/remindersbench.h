#pragma once
// The start-up reminders' measurement (startup_reminders): once the main window of
// a run shows, the arrears list written and shown in the ledger table window, then
// the reminder check behind 请继续, on the office's own day so reminders are due.

#include "measurement.h"
#include "noprompts.h"
#include "officegenerator.h"

#include "mainwindow/ui/mainwindow.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "printing/ui/qtprinter.h"
#include "session/services.h"

#include <memory>

namespace vendrel::bench {

// Closes the ledger table window that the events already posted open (the start-up
// arrears list), from inside its event loop. Arm it after the call that posts them.
void closeNextTableWindow();

class RemindersBench {
public:
    // Writes the office into dir and opens its main window, not yet shown (untimed).
    RemindersBench(const OfficeGenerator &office, const QString &dir);
    ~RemindersBench();
    std::vector<Measurement> measurements();

private:
    class OfficeClock final : public Clock {
    public:
        explicit OfficeClock(const QDateTime &now) : m_now(now) {}
        QDateTime now() const override { return m_now; }

    private:
        QDateTime m_now;
    };

    void startUp();

    OfficeClock m_clock;
    NoPrompts m_prompts;
    LocalFileSystem m_files;
    QtPrinter m_printer;
    Services m_services;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace vendrel::bench
