#pragma once
// Spreadsheet files as the reader tests make them: .xlsx workbooks of hand-made
// parts, written with QuaZip, and the rows a sheet reads as.

#include "subscribers/sheetfile.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <quazip.h>
#include <quazipfile.h>
#include <utility>
#include <vector>

namespace vendrel::test {

using Parts = std::vector<std::pair<QString, QByteArray>>;

// An .xlsx workbook of the given parts, packed (or stored, as method 0 does).
inline void writeZip(const QString &path, const Parts &parts, int method = Z_DEFLATED)
{
    QuaZip zip(path);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto &[name, bytes] : parts) {
        QuaZipFile file(&zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, method));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
    }
    zip.close();
}

// A sheet part of the given rows' markup.
inline QByteArray sheetXml(const QByteArray &rows)
{
    return "<?xml version=\"1.0\"?>\n<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" + rows + "</sheetData></worksheet>";
}

// A shared strings part of the given items' markup.
inline QByteArray stringsXml(const QByteArray &items)
{
    return "<?xml version=\"1.0\"?>\n<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items + "</sst>";
}

inline const QString kSheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
inline const QString kStringsPart = QStringLiteral("xl/sharedStrings.xml");
inline const QString kStylesPart = QStringLiteral("xl/styles.xml");

inline std::vector<QStringList> rowsOf(const Sheet &sheet)
{
    std::vector<QStringList> rows;
    for (qsizetype r = 0; r < sheet.rowCount(); ++r)
        rows.push_back(sheet.row(r));
    return rows;
}

} // namespace vendrel::test
