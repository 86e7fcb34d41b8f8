#pragma once
// The spreadsheet export: a list file written as an Office HTML workbook with the
// extension .xls, which spreadsheet programs open as a workbook. GBK, CR LF.
// Cell texts are HTML-escaped so a name shows as typed.

#include "common/progress.h"
#include "common/result.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace vendrel {

class FileSystem;
class RecordDb;
struct HouseholdColumns;

// Writes the workbook for every record of list, in file order, to out; the read
// error when a record cannot be read, an I/O error when out refuses a write.
// Progress is told after each record; a false answer stops the writing. The
// household columns, where given, follow the list's fields.
Status writeSpreadsheet(RecordDb &list, QIODevice &out, const Progress &progress = {},
                        const HouseholdColumns *added = nullptr);
// The same workbook as bytes.
Result<QByteArray> spreadsheetBytes(RecordDb &list, const Progress &progress = {});

// Whether path names an .xlsx workbook (printing/xlsxexport.h) rather than the
// HTML workbook.
bool isXlsxPath(const QString &path);

// Opens the list file and writes xlsPath through the file system's atomic write, so
// a failed export never leaves half a file: the HTML workbook, or the .xlsx
// workbook when isXlsxPath(xlsPath). When the list cannot be opened, any
// file at xlsPath is deleted and the export fails. When a record cannot be read,
// nothing is written and the read error is returned; when the operator cancels,
// nothing is written either.
Status exportSpreadsheet(FileSystem &files, const QString &listPath, const QString &xlsPath,
                         const Progress &progress = {}, const HouseholdColumns *added = nullptr);

} // namespace vendrel
