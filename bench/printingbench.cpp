/*
 * Builds a list file from a generated subscriber file, then times showing it in the ledger table
 * window and exporting it as a spreadsheet. The constructor leaves the list in m_dir, and all
 * three measurements read it from there, so they can run in any order. A failed step ends in check
 * or fail.
 */
#include "printingbench.h"

#include "printing/spreadsheetexport.h"
#include "printing/ui/ledgertablewindow.h"
#include "printing/ui/printgridview.h"
#include "printing/ui/qtprinter.h"
#include "session/services.h"
#include "storage/datafiles.h"

#include <QCoreApplication>
#include <QDir>

namespace vendrel::bench {

namespace {

const QStringList kListFields{QStringLiteral("用户编号"), QStringLiteral("用户名称"), QStringLiteral("欠费金额"),
                              QStringLiteral("收视结止"), QStringLiteral("用户地址"), QStringLiteral("联系电话"),
                              QStringLiteral("初装日期"), QStringLiteral("初装费用"), QStringLiteral("备注")};

} // namespace

PrintingBench::PrintingBench(const OfficeGenerator &office, const QString &dir) : m_dir(dir)
{
    QDir().mkpath(dir);
    const QString subscribers = QDir(dir).filePath(files::kSubscribers);
    check(office.writeSubscribers(subscribers));
    auto db = RecordDb::open(subscribers);
    if (!db)
        fail(db.message());
    // Keeps the records whose field 1 holds text; one where it is empty would not reach the list.
    const auto everySubscriber = [](const RecordDb &d) { return !d.text(1).isEmpty(); };
    check((*db)->copyTo(QDir(dir).filePath(files::kList), office.now(), everySubscriber, kListFields));
}

std::vector<Measurement> PrintingBench::measurements()
{
    return {
        {"table_open", [this] { openTable(); }, {}},
        {"export_xls", [this] { exportList(QStringLiteral("list.xls")); }, {}},
        {"export_xlsx", [this] { exportList(QStringLiteral("list.xlsx")); }, {}},
    };
}

void PrintingBench::openTable()
{
    const Locations locations(m_dir, QDir(m_dir).filePath("drive-a"));
    QtPrinter printer(locations, m_clock, nullptr, QtPrinter::Destination::PdfFolder);
    const Services services{m_clock, m_prompts, m_files, printer, locations};
    // Declared last so that it is destroyed first, while the services and printer it was given
    // still exist.
    LedgerTableWindow window(services, {}, nullptr, files::kList);
    window.show();
    QCoreApplication::processEvents();
    // One row could be the total row alone, so a list that loaded shows at least two.
    if (window.table()->model()->rowCount() < 2)
        fail(QStringLiteral("the table shows no list"));
    window.hide();
}

void PrintingBench::exportList(const QString &fileName)
{
    // Both formats take this same call; only the ending of the file name tells them apart.
    check(exportSpreadsheet(m_files, QDir(m_dir).filePath(files::kList), QDir(m_dir).filePath(fileName)));
}

} // namespace vendrel::bench
