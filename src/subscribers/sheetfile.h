#pragma once
// Tables read from the spreadsheet files an office brings its households in:
// .xlsx workbooks (the first sheet), .csv text (GBK or UTF-8) and the program's
// own .xls export. Every cell is read as its text; the first row is the header.

#include "common/result.h"
#include "platform/filesystem.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace vendrel {

enum class TextEncoding { Detect, Utf8, Gbk };

// The cells of every row, kept in one text (a county's sheet has a million rows).
class Sheet {
public:
    Sheet() = default;
    explicit Sheet(const std::vector<QStringList> &rows);

    qsizetype rowCount() const { return qsizetype(m_rowEnds.size()); }
    bool isEmpty() const { return m_rowEnds.empty(); }
    QStringList row(qsizetype r) const;
    void addRow(const QStringList &cells);

    // What a .csv was read as (Detect for the other formats).
    TextEncoding encoding = TextEncoding::Detect;

private:
    QString m_text;                     // every cell, one after the other
    std::vector<qsizetype> m_cellEnds;  // where each cell ends in m_text
    std::vector<qsizetype> m_rowEnds;   // where each row's cells end in m_cellEnds
};

// CSV as spreadsheet programs write it: commas, fields in double quotes where they
// hold commas, quotes or line ends, CR LF or LF. Detect takes a byte-order mark or
// text that is valid UTF-8 for UTF-8, anything else for GBK.
Result<Sheet> readCsv(const QByteArray &bytes, TextEncoding encoding);
// The program's own spreadsheet export (an HTML workbook in GBK).
Result<Sheet> readOwnSpreadsheet(const QByteArray &bytes);
// The first sheet of an .xlsx workbook; cells with a date format read as dates (2009-03-10).
Result<Sheet> readXlsx(const QString &path);

// By the file's extension (.xlsx, .csv, .xls); csvEncoding is used for .csv only.
Result<Sheet> readSheetFile(const FileSystem &fs, const QString &path, TextEncoding csvEncoding);

} // namespace vendrel
