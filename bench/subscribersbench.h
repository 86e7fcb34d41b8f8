#pragma once
// Subscriber maintenance measurements on the full office: adding one subscriber
// with the village check against the 200 registered villages (add_one), sorting
// the subscriber database by address in place (sort_address; the main window's
// refresh afterwards is measured by the main window group), and the search for a
// surname into the list database (search).

#include "measurement.h"
#include "noprompts.h"
#include "officegenerator.h"

#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/prompts.h"
#include "printing/ui/qtprinter.h"
#include "session/office.h"
#include "session/services.h"
#include "storage/recorddb.h"

#include <memory>

namespace vendrel::bench {

class SubscribersBench {
public:
    // Writes the office into dir and opens it (untimed).
    SubscribersBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    void addOne();
    void sortByAddress();
    void search();

    const OfficeGenerator &m_office;
    SystemClock m_clock;
    NoPrompts m_prompts;
    LocalFileSystem m_files;
    QtPrinter m_printer;
    Services m_services;
    std::unique_ptr<Office> m_open; // the office as logged in

};

} // namespace vendrel::bench
