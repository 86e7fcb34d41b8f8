/*
 * Serves one table from two stores: rows 1 to fileRowCount() are the records of the source file,
 * and the rows after them live in m_ownRows. Text set on a file row goes into an overlay that
 * reads consult first, so the file itself is not written. Merges, attributes, heights and widths
 * are kept apart from the texts, keyed by 1-based positions. Changes to rows or columns are
 * bracketed by a signal before and one after, while other changes are announced once made.
 */
#include "printing/printgrid.h"

#include "common/textconv.h"
#include "storage/recorddb.h"

#include <algorithm>

namespace vendrel {

Qt::Alignment alignmentFor(int attribute)
{
    if (attribute < 1 || attribute > 9)
        return Qt::AlignLeft | Qt::AlignVCenter;
    // Attribute 6 gives column 5 % 3 = 2 and row 5 / 3 = 1: right and middle.
    const int column = (attribute - 1) % 3;
    const int row = (attribute - 1) / 3; // 0 bottom, 1 middle, 2 top
    const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const Qt::Alignment vertical[] = {Qt::AlignBottom, Qt::AlignVCenter, Qt::AlignTop};
    return horizontal[column] | vertical[row];
}

PrintGrid::PrintGrid(int rows, int columns, QObject *parent)
    : QObject(parent), m_columns(std::max(columns, 0))
{
    m_ownRows.assign(std::max(rows, 0), QStringList(m_columns, QString()));
}

// Defined here, where RecordDb is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
PrintGrid::~PrintGrid() = default;

int PrintGrid::fileRowCount() const
{
    return m_file ? m_file->recordCount() : 0;
}

int PrintGrid::rowCount() const
{
    return fileRowCount() + int(m_ownRows.size());
}

bool PrintGrid::inGrid(int row, int column) const
{
    return row >= 1 && row <= rowCount() && column >= 1 && column <= m_columns;
}

QString PrintGrid::cellText(int row, int column) const
{
    if (!inGrid(row, column))
        return {};
    const int fileRows = fileRowCount();
    // With 100 records, row 103 is m_ownRows[2].
    if (row > fileRows)
        return m_ownRows[row - fileRows - 1][column - 1];
    // An overwritten cell is answered from the overlay without touching the file.
    if (!m_fileEdits.empty()) {
        const auto it = m_fileEdits.find({row, column});
        if (it != m_fileEdits.end())
            return it->second;
    }
    const int fields = m_file->fieldCount();
    m_file->go(row);
    // With 6 fields, column 8 takes text 1 of the household's list; value() gives empty text when
    // the list is shorter.
    if (column > fields)
        return m_householdTexts(m_file->currentOrigin().record).value(column - fields - 1);
    return valueText(m_file->value(column));
}

// Rows are visited in ascending order: first the file's part in one scan, then the grid's own
// rows. With 100 records, rows 95 to 102 mean records 95 to 100 from the scan, then m_ownRows[0]
// and [1].
void PrintGrid::forEachCellText(int column, int firstRow, int lastRow,
                                const std::function<void(const QString &)> &visit) const
{
    // The range is clipped to the grid, so a caller may pass one that reaches past either end.
    firstRow = std::max(firstRow, 1);
    lastRow = std::min(lastRow, rowCount());
    if (column < 1 || column > m_columns || firstRow > lastRow)
        return;
    const int fileRows = fileRowCount();
    if (firstRow <= fileRows) {
        const int last = std::min(lastRow, fileRows);
        const int fields = m_file->fieldCount();
        // A household column reads the records' households from any field.
        const int read = column > fields ? 1 : column;
        // The cursor stays put: the window shows the file through the same handle.
        (void)m_file->scan({read}, [&](const RecordDb::ScanRow &record) {
            const int row = record.recNo();
            if (row < firstRow)
                return true;
            // Same precedence as cellText(): overlay, then household text, then field. Only one
            // field is scanned, hence value(0) below.
            const auto edit = m_fileEdits.find({row, column});
            if (edit != m_fileEdits.end())
                visit(edit->second);
            else if (column > fields)
                visit(m_householdTexts(record.household()).value(column - fields - 1));
            else
                visit(valueText(record.value(0)));
            // Returning false ends the scan at the last wanted record, so the rest of the file is
            // not read.
            return row < last;
        });
    }
    for (int row = std::max(firstRow, fileRows + 1); row <= lastRow; ++row)
        visit(m_ownRows[row - fileRows - 1][column - 1]);
}

void PrintGrid::setCellText(int row, int column, const QString &text)
{
    if (!inGrid(row, column))
        return;
    const int fileRows = fileRowCount();
    if (row > fileRows)
        m_ownRows[row - fileRows - 1][column - 1] = text;
    else
        m_fileEdits[{row, column}] = text;
    emit cellChanged(row, column);
}

void PrintGrid::appendRow()
{
    // The new row's number is taken and announced while rowCount() still has the old value, so a
    // view can prepare for the insertion before the data changes.
    const int row = rowCount() + 1;
    emit aboutToAppendRow(row);
    m_ownRows.emplace_back(m_columns, QString());
    emit rowAppended();
}

// Sends no signals; the caller brackets it with the reset signals. The print settings are left
// alone, so they carry over to the next source.
void PrintGrid::clearShape()
{
    m_ownRows.clear();
    m_fileEdits.clear();
    m_merges.clear();
    m_attributes.clear();
    m_rowHeights.clear();
    m_columnWidths.clear();
    m_headings.clear();
    m_householdTexts = {};
    m_columns = 0;
}

Status PrintGrid::setSourceFile(const QString &path)
{
    emit aboutToReset();
    // The old file and everything tied to its rows go before the new one is opened, so a failed
    // open ends as an empty grid.
    m_file.reset();
    m_sourcePath.clear();
    clearShape();
    Status status;
    if (!path.isEmpty()) {
        // A list the program has just written: the header checks suffice, and a
        // damaged page shows as a read error of the cells on it.
        auto opened = RecordDb::open(path, ShareMode::Shared, OpenCheck::Header);
        if (opened) {
            m_file = std::move(opened.value());
            m_sourcePath = path;
            m_columns = m_file->fieldCount();
            for (const FieldDef &f : m_file->fields())
                m_headings << f.name;
        } else {
            status = opened.status();
        }
    }
    // Sent on failure too, since each aboutToReset() needs its resetDone().
    emit resetDone();
    emit mergesChanged();
    emit attributesChanged();
    emit rowHeightsChanged();
    return status;
}

void PrintGrid::addHouseholdColumns(const HouseholdColumns &columns)
{
    // Own rows are created with m_columns cells each, so widening the grid after one exists would
    // let reads run past its end.
    if (!m_file || !m_ownRows.empty() || columns.columns.empty())
        return;
    emit aboutToReset();
    m_householdTexts = columns.texts;
    for (const HouseholdColumns::Column &column : columns.columns)
        m_headings << column.heading;
    // The headings hold one entry per field plus the new ones: 6 fields and 2 household columns
    // make 8.
    m_columns = int(m_headings.size());
    emit resetDone();
}

Status PrintGrid::readStatus() const
{
    return m_file ? m_file->readStatus() : Status::ok();
}

QString PrintGrid::columnHeading(int column) const
{
    return m_headings.value(column - 1);
}

int PrintGrid::columnWithHeading(const QString &name) const
{
    // indexOf() gives -1 for an unknown name, which becomes 0; of equal headings the first counts.
    return int(m_headings.indexOf(name)) + 1;
}

void PrintGrid::mergeBlock(int row, int column, int rows, int columns)
{
    if (rows < 1 || columns < 1)
        return;
    const GridBlock block{row, column, rows, columns};
    // Dropping every overlapping merge keeps the list free of overlaps, so a cell is in at most
    // one block and blockAt() can stop at its first hit.
    m_merges.removeIf([&](const GridBlock &b) { return b.overlaps(block); });
    // A 1 x 1 block is not stored: merging a single cell just undoes the merge that covered it.
    if (rows > 1 || columns > 1)
        m_merges.append(block);
    emit mergesChanged();
}

GridBlock PrintGrid::blockAt(int row, int column) const
{
    for (const GridBlock &b : m_merges) {
        if (b.contains(row, column))
            return b;
    }
    return {row, column, 1, 1};
}

void PrintGrid::setBlockAttribute(int row, int column, int rows, int columns, int value)
{
    if (rows < 1 || columns < 1)
        return;
    const GridBlock block{row, column, rows, columns};
    // A block that covers an earlier one entirely makes it moot.
    m_attributes.removeIf([&](const std::pair<GridBlock, int> &a) {
        return a.first.row >= block.row && a.first.lastRow() <= block.lastRow()
               && a.first.column >= block.column && a.first.lastColumn() <= block.lastColumn();
    });
    // Appended last because attribute() searches from the end. Blocks covered only in part stay
    // and still count for their other cells.
    m_attributes.append({block, value});
    emit attributesChanged();
}

// If row 1 is set to 5 and then cell (1, 2) to 6, that cell gives 6 and the rest of the row 5.
int PrintGrid::attribute(int row, int column) const
{
    for (auto it = m_attributes.crbegin(); it != m_attributes.crend(); ++it) {
        if (it->first.contains(row, column))
            return it->second;
    }
    return 0;
}

int PrintGrid::rowHeight(int row) const
{
    const auto it = m_rowHeights.find(row);
    return it == m_rowHeights.end() ? kDefaultRowHeight : it->second;
}

void PrintGrid::setRowHeights(int firstRow, int lastRow, int height)
{
    height = std::max(height, 1);
    for (int r = std::max(firstRow, 1); r <= lastRow; ++r) {
        // Default heights are erased, not stored, so customRowHeights() lists only the rows that
        // differ.
        if (height == kDefaultRowHeight)
            m_rowHeights.erase(r);
        else
            m_rowHeights[r] = height;
    }
    emit rowHeightsChanged();
}

int PrintGrid::columnWidth(int column) const
{
    const auto it = m_columnWidths.find(column);
    return it == m_columnWidths.end() ? kDefaultColumnWidth : it->second;
}

void PrintGrid::setColumnWidth(int column, int width)
{
    width = std::max(width, 1);
    // An unchanged width sends no signal, so a view that answers columnWidthChanged() by setting
    // the same width again starts no loop.
    if (columnWidth(column) == width)
        return;
    m_columnWidths[column] = width;
    emit columnWidthChanged(column, width);
}

} // namespace vendrel
