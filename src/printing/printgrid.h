#pragma once
// The print grid: a table of text cells, addressed by row and column from 1, with
// merged blocks, row heights, column widths, a block attribute and a print settings
// record. Its cells come from a fixed table (the receipt grid) or from a record file,
// one row per record and one column per field, read lazily as they are asked for.
//
// Lengths are in pixels of 1/96 inch, on screen and (scaled) on paper.
// The grid announces its changes through signals so a view can follow it.

#include "common/result.h"
#include "printing/householdcolumns.h"
#include "printing/printsettings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vendrel {

class RecordDb;

// A rectangular block of cells: first row and column, and how many of each.
struct GridBlock {
    int row = 1;
    int column = 1;
    int rows = 1;
    int columns = 1;

    int lastRow() const { return row + rows - 1; }
    int lastColumn() const { return column + columns - 1; }
    bool contains(int r, int c) const
    {
        return r >= row && r <= lastRow() && c >= column && c <= lastColumn();
    }
    bool overlaps(const GridBlock &o) const
    {
        return row <= o.lastRow() && o.row <= lastRow() && column <= o.lastColumn()
               && o.column <= lastColumn();
    }
    bool operator==(const GridBlock &) const = default;
};

// The alignment a block attribute stands for (see PrintGrid::setBlockAttribute).
Qt::Alignment alignmentFor(int attribute);

class PrintGrid : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultRowHeight = 24;
    static constexpr int kDefaultColumnWidth = 72;
    // Cells show and print in one font, so widths fitted on screen hold on paper:
    // 宋体 at 14 pixels (10.5 pt, the usual size of Chinese forms).
    static QString fontFamily() { return QStringLiteral("宋体"); }
    static constexpr int kFontPixels = 14;

    // A fixed table of rows x columns, every cell empty.
    PrintGrid(int rows, int columns, QObject *parent = nullptr);
    ~PrintGrid() override;

    int rowCount() const;
    int columnCount() const { return m_columns; }

    // Text of a cell; the empty text outside the grid.
    QString cellText(int row, int column) const;
    // The texts of a column's cells in rows firstRow..lastRow, in order, as
    // cellText() gives them, with the file's records read in one pass (a total
    // over a list of 100,000 rows). Read errors land in readStatus().
    void forEachCellText(int column, int firstRow, int lastRow,
                         const std::function<void(const QString &)> &visit) const;
    // Ignored outside the grid.
    void setCellText(int row, int column, const QString &text);
    // Adds an empty row at the end.
    void appendRow();

    // Makes a record file the source: its records become rows 1..n in file order,
    // its fields the columns, its field names the column headings. Everything else
    // (appended rows, merges, heights, widths, attributes) starts afresh. The empty
    // text releases the file and leaves an empty grid. An unreadable file gives an
    // error and an empty grid.
    Status setSourceFile(const QString &path);
    QString sourceFile() const { return m_sourcePath; }
    // The first read error of the source file. From it on, cells of the file read
    // empty: a caller that sums, shows or prints them checks this after reading.
    Status readStatus() const;
    // Adds columns after the source file's fields, whose cells hold the texts of
    // their record's household, asked for as the cells are read. Before any row is
    // appended; setSourceFile() drops them again.
    void addHouseholdColumns(const HouseholdColumns &columns);

    // Field names of the source file; empty for a fixed table.
    QString columnHeading(int column) const;
    bool hasHeadings() const { return !m_headings.isEmpty(); }
    // The column whose heading is name; 0 when none is.
    int columnWithHeading(const QString &name) const;

    // Merges a block so that it shows as one cell holding its top-left cell's text.
    // Earlier merges that overlap the new block are undone.
    void mergeBlock(int row, int column, int rows, int columns);
    const QList<GridBlock> &merges() const { return m_merges; }
    // The merged block a cell belongs to, or the cell alone.
    GridBlock blockAt(int row, int column) const;

    // The attribute is the cell's alignment, numbered like a keypad: 7 8 9 top,
    // 4 5 6 middle, 1 2 3 bottom (5 centres the text); 0, the start value, is
    // left and middle. The latest block set on a cell counts.
    void setBlockAttribute(int row, int column, int rows, int columns, int value);
    int attribute(int row, int column) const;

    int rowHeight(int row) const;
    void setRowHeights(int firstRow, int lastRow, int height);
    // Rows whose height differs from the default, with that height.
    const std::map<int, int> &customRowHeights() const { return m_rowHeights; }

    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);

    const PrintSettings &printSettings() const { return m_settings; }
    void applyPrintSettings(const PrintSettings &settings) { m_settings = settings; }

signals:
    void aboutToReset();
    void resetDone();
    void aboutToAppendRow(int row);
    void rowAppended();
    void cellChanged(int row, int column);
    void mergesChanged();
    void attributesChanged();
    void rowHeightsChanged();
    void columnWidthChanged(int column, int width);

private:
    void clearShape();
    int fileRowCount() const;
    bool inGrid(int row, int column) const;

    int m_columns = 0;
    // Rows held by the grid itself: the fixed table's rows, or the rows appended
    // after a file's records.
    std::vector<QStringList> m_ownRows;
    std::unique_ptr<RecordDb> m_file;
    QString m_sourcePath;
    QStringList m_headings;
    // The texts of the household columns after the file's fields, by household.
    std::function<QStringList(qint64 household)> m_householdTexts;
    // Texts written over a file's cells: (row, column) -> text.
    std::map<std::pair<int, int>, QString> m_fileEdits;
    QList<GridBlock> m_merges;
    QList<std::pair<GridBlock, int>> m_attributes;
    std::map<int, int> m_rowHeights;
    std::map<int, int> m_columnWidths;
    PrintSettings m_settings;
};

} // namespace vendrel
