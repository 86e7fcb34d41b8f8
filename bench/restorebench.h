#pragma once
// The restore and the spreadsheet import on an office of N subscribers:
// restore_list (every backup found and summed: 20 copies of the office),
// restore (one of them checked and swapped in), import_100k_csv and
// import_100k_xlsx (N new households read, checked against an office of N of
// its own, the on-demand backup made and the rows added in one transaction).

#include "measurement.h"

#include "backup/restore.h"
#include "officegenerator.h"

#include "platform/filesystem.h"
#include "platform/locations.h"
#include "session/office.h"

#include <memory>

namespace vendrel::bench {

class RestoreBench {
public:
    // Writes the office and its backups into dir, and the two files to import (untimed).
    RestoreBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    // An office that a spreadsheet is imported into, as the display leaves it:
    // the village tree's cache current, so that the backup first only copies.
    struct ImportOffice {
        Locations where{QString(), QString()};
        std::unique_ptr<Office> office;
    };
    Office::SubscriberOpener opener();
    void writeImportOffice(const OfficeGenerator &office, const QString &dir);
    ImportOffice importOffice(const QString &dir);
    void importFile(const ImportOffice &into, const QString &path);

    QDateTime m_now;
    Locations m_where;
    LocalFileSystem m_files;
    std::unique_ptr<Office> m_office;
    std::vector<FoundBackup> m_found; // by restore_list, for restore
    QString m_csv;
    QString m_xlsx;
    ImportOffice m_csvOffice;
    ImportOffice m_xlsxOffice;
    int m_rows = 0;
};

} // namespace vendrel::bench
