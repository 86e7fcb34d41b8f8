#pragma once
// Payment measurements on the full office: a cash payment with its backup, the
// posting, the log entry and the receipt laid out, not printed (pay_cash); the
// undo of it (undo_payment); an annual payment the same way (pay_annual); a
// payment by WeChat with a reference of its own, checked against those booked
// (pay_wechat); and one
// key typed into the collection date box, with the main window's refresh that
// follows it (visit_key).

#include "measurement.h"
#include "officegenerator.h"

#include "mainwindow/ui/mainwindow.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/prompts.h"
#include "printing/ui/qtprinter.h"
#include "session/office.h"
#include "session/services.h"
#include "storage/paymethods.h"

#include <memory>

namespace vendrel::bench {

// Says 是 to the undo's question; any other prompt stops the benchmark.
class YesPrompts final : public Prompts {
public:
    void message(const QString &text, PromptIcon, const QString &) override;
    bool question(const QString &, const QString &) override { return true; }
    InputAnswer input(const QString &, const QString &title, const QString &) override;
};

class PaymentBench {
public:
    // Writes the office twice into dir: one opened as an office for the payments,
    // one shown in a main window for the collection visit (untimed).
    PaymentBench(const OfficeGenerator &office, const QString &dir);
    ~PaymentBench();
    std::vector<Measurement> measurements();

private:
    int m_references = 0;
    void pay(int kind, const PaymentSource &source = {});
    void undo();
    void visitKey();

    SystemClock m_clock;
    YesPrompts m_prompts;
    LocalFileSystem m_files;
    QtPrinter m_printer;
    Services m_payServices;
    Services m_visitServices;
    std::unique_ptr<Office> m_office;
    PrintGrid m_receiptGrid{kReceiptRows, kReceiptColumns}; // the payments' receipts, laid out unseen
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<QDialog> m_visitWindow;
};

} // namespace vendrel::bench
