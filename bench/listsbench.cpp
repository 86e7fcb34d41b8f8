/*
 * Times the way from the subscriber database to a table on the screen. The constructor leaves an
 * open database in dir, without village registry or settings; each showList then builds the list
 * file, opens a window on it and checks what the table holds.
 */
#include "listsbench.h"

#include "printing/ui/ledgertablewindow.h"
#include "printing/ui/printgridview.h"
#include "reports/feecolumns.h"
#include "reports/ui/listcommands.h"
#include "storage/datafiles.h"

#include <QCoreApplication>
#include <QDir>

namespace vendrel::bench {

// m_printer and m_services are made from the clock, prompts and files, so the class must keep
// declaring those first.
ListsBench::ListsBench(const OfficeGenerator &office, const QString &dir)
    : m_printer(Locations(dir, QDir(dir).filePath("drive-a")), m_clock, nullptr, QtPrinter::Destination::PdfFolder),
      m_services{m_clock, m_prompts, m_files, m_printer, Locations(dir, QDir(dir).filePath("drive-a"))}
{
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(files::kSubscribers);
    if (Status s = office.writeSubscribers(path); !s)
        fail(s.message());
    auto db = RecordDb::open(path, ShareMode::Exclusive);
    if (!db)
        fail(db.message());
    m_subscribers = std::move(*db);
}

std::vector<Measurement> ListsBench::measurements()
{
    // Year 0 goes with the list that takes no year. In an office of June 2009 the paid-until
    // months run from June 2008 to December 2009, so 2009 lies within them.
    return {
        {"list_all", [this] { showList(ListKind::Subscribers, 0); }, {}},
        {"list_all_fees", [this] { showList(ListKind::Subscribers, 0, true); }, {}},
        {"list_paid_until", [this] { showList(ListKind::PaidUntilYear, 2009); }, {}},
    };
}

// As the command does it: write xdqd.kvf, then show it with its total row (and,
// chosen, each household's fee class and due today from the fee tables).
void ListsBench::showList(ListKind kind, int year, bool withFees)
{
    if (Status s = buildList(*m_subscribers, kind, m_services.file(files::kList), m_clock.now(), year); !s)
        fail(s.message());
    std::optional<HouseholdColumnsOffer> fees;
    if (withFees)
        fees = feeColumnsOffer(*m_subscribers, OfficeGenerator::kMonthlyFee, m_clock.today(), true);
    LedgerTableWindow window(m_services, {}, nullptr, files::kList, fees);
    window.show();
    // Handles the events show() has queued, so that they count in the measured time.
    QCoreApplication::processEvents();
    if (window.table()->model()->rowCount() < 1)
        fail(QStringLiteral("the table shows no list"));
    // Column 0 means that no column has the heading.
    if (withFees && window.table()->grid().columnWithHeading(kMonthlyDueHeading) == 0)
        fail(QStringLiteral("the table shows no fee columns"));
    window.done(0);
}

} // namespace vendrel::bench
