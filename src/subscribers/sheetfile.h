#pragma once
// Tables read from the spreadsheet files an office brings its households in:
// .xlsx workbooks (the first sheet), .csv text (GBK, UTF-8 or UTF-16) and the program's
// own .xls export. Every cell is read as its text; the first row is the header.

#include "common/result.h"
#include "platform/filesystem.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vendrel {

enum class TextEncoding { Detect, Utf8, Gbk, Utf16 };

// The most rows a sheet holds as spreadsheet programs write it: more than a
// county's households, and more than an import takes.
constexpr qsizetype kMaxSheetRows = 1048576;

// The cells of every row, kept in one text (a county's sheet has a million rows).
// Runs of empty rows cost nothing: a sheet may leave out rows up to its last.
class Sheet {
public:
    Sheet() = default;
    explicit Sheet(const std::vector<QStringList> &rows);

    qsizetype rowCount() const { return m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }
    qsizetype cellCount() const { return qsizetype(m_cellEnds.size()); }
    QStringList row(qsizetype r) const;
    void addRow(const QStringList &cells);
    // A row cell by cell: its cells, then endRow().
    void addCell(QStringView text)
    {
        m_text += text;
        m_cellEnds.push_back(m_text.size());
    }
    void endRow()
    {
        m_rowEnds.push_back(qsizetype(m_cellEnds.size()));
        ++m_rowCount;
    }
    void addEmptyRows(qsizetype count);
    // Each of the given cells (by number, ascending) has its text replaced by what
    // by makes of it, and every row ends at its last cell that is not empty, as a
    // workbook's rows are read. False, and the sheet unchanged, when by makes
    // nothing of one.
    bool replaceCells(const std::vector<qsizetype> &cells, const std::function<std::optional<QStringView>(QStringView)> &by);

    // What a .csv was read as (Detect for the other formats).
    TextEncoding encoding = TextEncoding::Detect;

private:
    // Empty rows left out: rows first..end-1 are empty and not kept; row end is
    // kept row number kept.
    struct Gap {
        qsizetype first;
        qsizetype end;
        qsizetype kept;
    };
    QString m_text;                     // every cell, one after the other
    std::vector<qsizetype> m_cellEnds;  // where each cell ends in m_text
    std::vector<qsizetype> m_rowEnds;   // where each kept row's cells end in m_cellEnds
    std::vector<Gap> m_gaps;            // in order
    qsizetype m_rowCount = 0;
};

// CSV as spreadsheet programs read and write it (RFC 4180): commas, fields in
// double quotes where they hold commas, quotes ("") or line ends, CR LF or LF; a
// quote inside an unquoted field is a character of it. Detect takes a UTF-16
// byte-order mark for UTF-16, a UTF-8 one or text that is valid UTF-8 for UTF-8,
// anything else for GBK. Refused, naming the line: quoting that does not close,
// bytes that are not GBK (when read as GBK) or UTF-16, NUL characters (a UTF-16
// text without its mark) and rows past kMaxSheetRows.
Result<Sheet> readCsv(const QByteArray &bytes, TextEncoding encoding);
// A cell as a CSV line writes it: in double quotes (quotes doubled) where it holds
// a comma, a quote or a line end.
QString csvField(const QString &text);
// The program's own spreadsheet export (an HTML workbook in GBK).
Result<Sheet> readOwnSpreadsheet(const QByteArray &bytes);
// The first sheet of an .xlsx workbook; cells with a date format read as dates (2009-03-10).
Result<Sheet> readXlsx(const QString &path);

// By the file's extension (.xlsx, .csv, .xls); csvEncoding is used for .csv only.
Result<Sheet> readSheetFile(const FileSystem &fs, const QString &path, TextEncoding csvEncoding);

} // namespace vendrel
