#pragma once
// The spreadsheet export: a list file written as an Office HTML workbook with the
// extension .xls, which spreadsheet programs open as a workbook. GBK, CR LF.
// Cell texts are HTML-escaped so a name shows as typed.

#include "common/result.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace vendrel {

class FileSystem;
class RecordDb;

// Told after each record with the number written and the total.
using ExportProgress = std::function<void(int done, int total)>;

// Writes the workbook for every record of list, in file order, to out; the read
// error when a record cannot be read, an I/O error when out refuses a write.
Status writeSpreadsheet(RecordDb &list, QIODevice &out, const ExportProgress &progress = {});
// The same workbook as bytes.
Result<QByteArray> spreadsheetBytes(RecordDb &list, const ExportProgress &progress = {});

// Opens the list file and writes xlsPath through the file system's atomic write, so
// a failed export never leaves half a file. When the list cannot be opened, any
// file at xlsPath is deleted and the export fails. When a record cannot be read,
// nothing is written and the read error is returned.
Status exportSpreadsheet(FileSystem &files, const QString &listPath, const QString &xlsPath,
                         const ExportProgress &progress = {});

} // namespace vendrel
