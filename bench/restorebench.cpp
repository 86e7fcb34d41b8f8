/*
 * Times finding and restoring backups, and importing a spreadsheet of new households from .csv and
 * from .xlsx. The constructor writes an office with twenty backup copies, the two sheets with the
 * same rows, and one separate office for each import, so neither import sees the other's
 * households. Databases are opened through opener(), which is also handed to the backup and
 * restore code for reopening. The restore measurement uses what restore_list stored in m_found, so
 * the list must run first.
 */
#include "restorebench.h"

#include "backup/backupsummary.h"
#include "backup/ondemandbackup.h"
#include "backup/restore.h"
#include "common/gbk.h"
#include "common/textconv.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/subscriberdb.h"
#include "storage/villageregistry.h"
#include "subscribers/sheetfile.h"
#include "subscribers/subscriberimport.h"
#include "subscribers/treecache.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QDir>
#include <QHash>
#include <QFile>

namespace vendrel::bench {

namespace {

constexpr int kBackups = 20;

// The folders the backups are copied into: dated folders of the month, filed
// ones, and the program's named backup folders.
QStringList backupFolders()
{
    QStringList folders{files::kOnDemandBackupDir, QStringLiteral("导入前备份")};
    for (int day = 1; day <= 9; ++day)
        folders << QStringLiteral("2009年6月%1日").arg(day);
    // Two named folders, nine days of June and 20 - 11 = 9 days of May make up kBackups. A change
    // to the folders above must change the 11 as well, or restore_list fails on its count.
    for (int day = 1; day <= kBackups - 11; ++day)
        folders << QStringLiteral("5/2009年5月%1日").arg(day);
    return folders;
}

// The order is that of the column numbers in rowOf. The import guesses its columns from these
// titles, so both must change together.
const QStringList kHeader{QStringLiteral("姓名"),     QStringLiteral("用户编号"), QStringLiteral("住址"),
                          QStringLiteral("电话"),     QStringLiteral("收视结止"), QStringLiteral("欠费金额"),
                          QStringLiteral("本年累交"), QStringLiteral("备注")};

// One household of another office as the cells of a spreadsheet row.
QStringList rowOf(const FieldValues &fields)
{
    // Every cell starts empty, so a field the household lacks leaves an empty cell and the later
    // columns keep their places.
    QStringList cells(kHeader.size());
    const auto put = [&](int k, int column) {
        for (const auto &[field, value] : fields)
            if (field == k)
                cells[column] = valueText(value);
    };
    put(sub::Name, 0);
    put(sub::UserNumber, 1);
    put(sub::Address, 2);
    put(sub::Phone, 3);
    put(sub::PaidUntil, 4);
    put(sub::Arrears, 5);
    put(sub::YearTotal, 6);
    put(sub::Remarks, 7);
    cells[1] = QStringLiteral("N") + cells[1]; // new households, new numbers
    return cells;
}

// The rows written as a .csv (GBK) and as an .xlsx workbook the way spreadsheet
// programs write it: the texts in the shared strings part, the cells referring to
// them. Row by row, so that the set-up does not hold the sheet.
class SheetWriter {
public:
    // m_sheet is built on m_zip, so m_zip must stay declared before it. The sheet's entry stays
    // open from here until finish().
    SheetWriter(const QString &csvPath, const QString &xlsxPath) : m_csv(csvPath), m_zip(xlsxPath), m_sheet(&m_zip)
    {
        if (!m_csv.open(QIODevice::WriteOnly) || !m_zip.open(QuaZip::mdCreate)
            || !m_sheet.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("xl/worksheets/sheet1.xml"))))
            fail(QStringLiteral("cannot write %1 or %2").arg(csvPath, xlsxPath));
        put(m_sheet, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    }

    void add(const QStringList &cells)
    {
        // The cells are joined without quotes, so this holds only for values free of commas and
        // line breaks.
        put(m_csv, gbk::encodeLossy(cells.join(u',') + QStringLiteral("\r\n")));
        QByteArray row = "<row r=\"" + QByteArray::number(++m_rows) + "\">";
        for (const QString &cell : cells) {
            // A text gets its number when first met: the size of the index before the insert,
            // which is also its place in m_strings. The eight titles take 0 to 7, the next new
            // text 8, and a repeated one reuses its number. Both must grow together, or cells
            // would show the wrong text.
            auto it = m_index.find(cell);
            if (it == m_index.end()) {
                it = m_index.insert(cell, int(m_index.size()));
                m_strings += "<si><t>" + cell.toHtmlEscaped().toUtf8() + "</t></si>";
            }
            // The type "s" makes the value a position in the shared strings, counted from 0, not
            // the text itself.
            row += "<c t=\"s\"><v>" + QByteArray::number(*it) + "</v></c>";
        }
        put(m_sheet, row + "</row>");
    }

    // Call once, after the last row. The shared strings are complete only then, and a zip archive
    // is written one entry at a time, so the sheet's entry is closed before theirs opens. Closing
    // the archive last writes its directory, without which it cannot be read.
    void finish()
    {
        put(m_sheet, "</sheetData></worksheet>");
        m_sheet.close();
        QuaZipFile strings(&m_zip);
        if (!strings.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("xl/sharedStrings.xml"))))
            fail(QStringLiteral("cannot write the shared strings"));
        put(strings, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + m_strings + "</sst>");
        strings.close();
        m_zip.close();
        m_csv.close();
    }

private:
    static void put(QIODevice &to, const QByteArray &bytes)
    {
        if (to.write(bytes) != bytes.size())
            fail(QStringLiteral("cannot write the spreadsheets"));
    }

    QFile m_csv;
    QuaZip m_zip;
    QuaZipFile m_sheet;
    QHash<QString, int> m_index;
    QByteArray m_strings;
    qulonglong m_rows = 0;
};

} // namespace

RestoreBench::RestoreBench(const OfficeGenerator &office, const QString &dir)
    : m_now(office.now()), m_where(dir, QDir(dir).filePath(QStringLiteral("drive-a"))), m_rows(office.subscribers())
{
    QDir().mkpath(m_where.driveA());
    check(office.writeOffice(dir));
    for (const QString &folder : backupFolders()) {
        const QString to = m_where.file(folder);
        QDir().mkpath(to);
        // The copies are made before the office is opened below, so each holds the files just as
        // they were generated.
        for (const QString &name : {files::kSubscribers, files::kSubscribersMemo})
            if (!QFile::copy(m_where.file(name), QDir(to).filePath(name)))
                fail(QStringLiteral("cannot copy %1 into %2").arg(name, to));
        // As each backup is made: with its summary beside it.
        check(writeSummary(m_files, QDir(to).filePath(files::kSubscribers)));
    }
    Result<std::unique_ptr<RecordDb>> db = opener()(m_where.file(files::kSubscribers));
    if (!db)
        fail(db.message());
    m_office = std::make_unique<Office>(std::move(*db), RunSettings{});

    // Another office's households, in the same villages.
    const OfficeGenerator other(office.subscribers(), office.now(), 19991231);
    m_csv = m_where.file(QStringLiteral("用户.csv"));
    m_xlsx = m_where.file(QStringLiteral("用户.xlsx"));
    SheetWriter sheets(m_csv, m_xlsx);
    sheets.add(kHeader);
    for (int i = 0; i < other.subscribers(); ++i)
        sheets.add(rowOf(other.subscriber(i)));
    sheets.finish();
    const QString csvDir = QDir(dir).filePath(QStringLiteral("import-csv"));
    const QString xlsxDir = QDir(dir).filePath(QStringLiteral("import-xlsx"));
    // The office is generated once and copied, so both imports start from the same files. The
    // copying comes after writeImportOffice has closed its database and before importOffice opens
    // either one.
    writeImportOffice(office, csvDir);
    QDir().mkpath(xlsxDir);
    for (const QString &name : QDir(csvDir).entryList(QDir::Files))
        if (!QFile::copy(QDir(csvDir).filePath(name), QDir(xlsxDir).filePath(name)))
            fail(QStringLiteral("cannot copy %1 into %2").arg(name, xlsxDir));
    m_csvOffice = importOffice(csvDir);
    m_xlsxOffice = importOffice(xlsxDir);
}

Office::SubscriberOpener RestoreBench::opener()
{
    // The function keeps a pointer to this bench, so it must not be called after the bench is
    // gone. It passes the office's own time, not the computer's.
    return [this](const QString &mainPath) { return openSubscriberDatabase(m_files, mainPath, m_now); };
}

// The office's files with the village tree's cache the display would leave.
void RestoreBench::writeImportOffice(const OfficeGenerator &office, const QString &dir)
{
    QDir().mkpath(dir);
    check(office.writeOffice(dir));
    const Locations where(dir, {});
    Result<std::unique_ptr<RecordDb>> db = opener()(where.file(files::kSubscribers));
    if (!db)
        fail(db.message());
    // The content read is dropped; the call is made for the cache file, and only its status
    // counts.
    check(readBrowsingContent(**db, m_files, where.file(files::kTreeCache), where.file(files::kVillages)).status());
}

RestoreBench::ImportOffice RestoreBench::importOffice(const QString &dir)
{
    ImportOffice into{Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a"))), nullptr};
    QDir().mkpath(into.where.driveA());
    Result<std::unique_ptr<RecordDb>> db = opener()(into.where.file(files::kSubscribers));
    if (!db)
        fail(db.message());
    into.office = std::make_unique<Office>(std::move(*db), RunSettings{});
    return into;
}

void RestoreBench::importFile(const ImportOffice &into, const QString &path)
{
    // The timed import goes the whole way: read the sheet, plan it against the office's households
    // and villages, back up, then add the rows. Reading is timed too, which is where the two
    // formats differ.
    const Result<Sheet> sheet = readSheetFile(m_files, path, TextEncoding::Detect);
    check(sheet.status());
    const Result<QStringList> villages = readVillages(m_files, into.where.file(files::kVillages));
    check(villages.status());
    const ImportOptions options{false, true};
    const ImportPlan plan = checkImport(*sheet, guessColumns(sheet->row(0)), into.office->subscribers(), *villages,
                                        options, m_now.date());
    if (plan.refused() > 0)
        fail(QStringLiteral("%1 rows refused, the first: %2").arg(plan.refused()).arg(plan.rows.front().refusal));
    // The backup may reopen the office's database, so subscribers() is asked for again below and
    // no reference to it is held across this call.
    const BackupOutcome backup = backUpNow(*into.office, m_files, into.where, m_now, opener());
    check(backup.copies);
    check(backup.reopened);
    const Result<ImportDone> done = importSubscribers(into.office->subscribers(), m_files, into.where.file(files::kVillages),
                                                      *sheet, plan, options, OfficeGenerator::kMonthlyFee, path,
                                                      {QStringLiteral("管理员"), m_now});
    check(done.status());
    // The sheet has a title row and m_rows households; the title row must not be counted as
    // imported.
    if (done->count != m_rows)
        fail(QStringLiteral("%1 of %2 rows imported").arg(done->count).arg(m_rows));
}

std::vector<Measurement> RestoreBench::measurements()
{
    return {
        {"restore_list", [this] {
             // Kept in a member because restore takes its backup from here.
             m_found = findBackups(m_files, m_where);
             const std::vector<FoundBackup> &found = m_found;
             if (found.size() != size_t(kBackups))
                 fail(QStringLiteral("%1 backups found").arg(found.size()));
             for (const FoundBackup &b : found) {
                 check(b.problem);
                 // Each backup is a copy of the whole office, so its summary must name the same
                 // number of households.
                 if (b.totals.households != m_rows)
                     fail(QStringLiteral("%1 holds %2 households").arg(b.place).arg(b.totals.households));
             }
         }, {}},
        {"restore", [this] {
             // The backup as restore_list found it.
             Status reopened;
             // Two outcomes come back: the result tells whether the restore worked, reopened
             // whether the office's database opened again. Both are checked, since later work
             // needs an open database. at(0) throws if restore_list has not filled m_found.
             const Result<RestoreDone> done =
                 restoreBackup(*m_office, m_files, m_where, m_found.at(0), {QStringLiteral("管理员"), m_now}, opener(), reopened);
             check(done.status());
             check(reopened);
         }, {}},
        {"import_100k_csv", [this] { importFile(m_csvOffice, m_csv); }, {}},
        {"import_100k_xlsx", [this] { importFile(m_xlsxOffice, m_xlsx); }, {}},
    };
}

} // namespace vendrel::bench
