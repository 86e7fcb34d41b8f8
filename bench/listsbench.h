#pragma once
// The list commands from the subscriber database to a shown ledger table window:
// the list of every subscriber (list_all) and the paid-until query (list_paid_until).

#include "measurement.h"
#include "noprompts.h"
#include "officegenerator.h"

#include "platform/clock.h"
#include "platform/filesystem.h"
#include "reports/lists.h"
#include "printing/ui/qtprinter.h"
#include "session/services.h"
#include "storage/recorddb.h"

#include <memory>

namespace vendrel::bench {

class ListsBench {
public:
    // Writes the office into dir and opens its subscriber database (untimed).
    ListsBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    void showList(ListKind kind, int year, bool withFees = false);

    SystemClock m_clock;
    NoPrompts m_prompts;
    LocalFileSystem m_files;
    QtPrinter m_printer;
    Services m_services;
    std::unique_ptr<RecordDb> m_subscribers;
};

} // namespace vendrel::bench
