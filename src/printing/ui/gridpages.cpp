/*
 * Cuts a grid into printer pages and paints them one at a time. The page settings have to be on
 * the printer before a GridPages is built, because the constructor takes the resolution and the
 * printable area from it. From these it fixes the scale and breaks rows and columns into bands; a
 * page is one row band crossed with one column band. Painting then works in the grid's own pixels
 * and leaves the conversion to the painter's scale.
 */
#include "printing/ui/gridpages.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace vendrel {

namespace {

constexpr double kScreenDpi = 96.0;
constexpr int kCellPadding = 3;

QPageSize pageSizeFor(int paperType)
{
    switch (paperType) {
    case 1: return QPageSize(QPageSize::A3);
    case 2: return QPageSize(QPageSize::A5);
    case 3: return QPageSize(QPageSize::B5);
    case 4: return QPageSize(QPageSize::Letter);
    case 5: return QPageSize(QPageSize::Legal);
    default: return QPageSize(QPageSize::A4);
    }
}

QFont cellFont()
{
    QFont font(PrintGrid::fontFamily());
    // A pixel size, so the text grows with the painter's scale just like the cells; a point size
    // would depend on the printer's resolution as well.
    font.setPixelSize(PrintGrid::kFontPixels);
    return font;
}

} // namespace

void applyPageSettings(QPrinter &printer, const PrintSettings &settings)
{
    printer.setFullPage(false);
    printer.setPageSize(pageSizeFor(settings.paperType));
    printer.setPageOrientation(settings.orientation == 1 ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
    // 230 gives 23.0 and -5 gives 0.
    auto mm = [](int tenths) { return std::max(tenths, 0) / 10.0; };
    printer.setPageMargins(QMarginsF(mm(settings.leftMargin), mm(settings.topMargin),
                                     mm(settings.rightMargin), mm(settings.bottomMargin)),
                           QPageLayout::Millimeter);
}

GridPages::GridPages(const PrintGrid &grid, const QPrinter &printer) : m_grid(grid)
{
    // Printer dots per grid pixel: 600 dpi at 100 % gives 600 / 96 = 6.25. Dividing the printable
    // area by it gives the room on a page in grid pixels.
    m_factor = printer.resolution() / kScreenDpi * grid.printSettings().scaleFactor();
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    // The headings are repeated on each page, so their height is taken off the room for rows.
    m_headingHeight = grid.hasHeadings() ? PrintGrid::kDefaultRowHeight : 0;
    m_rowBands = breakIntoBands(grid.rowCount(), area.height() / m_factor - m_headingHeight,
                                &PrintGrid::rowHeight, true);
    m_columnBands = breakIntoBands(grid.columnCount(), area.width() / m_factor,
                                   &PrintGrid::columnWidth, false);
}

// Adds up sizes until the next row or column no longer fits. With four rows of 100 and room for
// 250 the bands are 1-2 and 3-4; if rows 2 and 3 are merged, the break moves back to 2 and they
// become 1-1, 2-3 and 4-4.
QList<GridPages::Band> GridPages::breakIntoBands(int count, double available, Extent extent,
                                                 bool byRows) const
{
    QList<Band> bands;
    int first = 1;
    double used = 0;
    for (int i = 1; i <= count; ++i) {
        const int size = (m_grid.*extent)(i);
        // The test i > first gives a row larger than the page a band of its own; without it an
        // empty band would come before it.
        if (used + size > available && i > first) {
            // Start the next band at a merged block that would be cut, unless the
            // block began the band (then it is taller than a page and must be cut).
            int start = i;
            for (const GridBlock &b : m_grid.merges()) {
                const int lo = byRows ? b.row : b.column;
                const int hi = byRows ? b.lastRow() : b.lastColumn();
                if (lo < i && hi >= i && lo > first)
                    start = std::min(start, lo);
            }
            bands.append({first, start - 1});
            first = start;
            used = offset(start, i, extent);
        }
        used += size;
    }
    if (count >= first)
        bands.append({first, count});
    return bands;
}

// Length of the rows (or columns) from..to-1; negative when to < from.
double GridPages::offset(int from, int to, Extent extent) const
{
    double length = 0;
    for (int i = from; i < to; ++i)
        length += (m_grid.*extent)(i);
    for (int i = to; i < from; ++i)
        length -= (m_grid.*extent)(i);
    return length;
}

// With 5 pages, a range of 2 to 0 gives 2 to 5, a range of 3 to 9 stops at 5, and 4 to 2 gives no
// page.
QList<int> GridPages::selectedPages() const
{
    const PrintSettings &s = m_grid.printSettings();
    int first = 1;
    int last = pageCount();
    if (s.printRange == 1) {
        first = std::max(s.firstPage, 1);
        if (s.lastPage > 0)
            last = std::min(s.lastPage, last);
    }
    QList<int> pages;
    for (int p = first; p <= last; ++p)
        pages << p;
    return pages;
}

void GridPages::paint(QPainter &painter, int page) const
{
    if (page < 1 || page > pageCount())
        return;
    // Pages run down the row bands first: with 3 row bands and 2 column bands, page 4 shows the
    // first rows of the second columns.
    const Band rows = m_rowBands[(page - 1) % m_rowBands.size()];
    const Band columns = m_columnBands[(page - 1) / m_rowBands.size()];
    const bool gridLines = m_grid.printSettings().gridLines;
    const double width = offset(columns.first, columns.last + 1, &PrintGrid::columnWidth);
    const double height = offset(rows.first, rows.last + 1, &PrintGrid::rowHeight);

    painter.save();
    painter.scale(m_factor, m_factor);
    painter.setPen(QPen(Qt::black, 0.75));
    painter.setBrush(Qt::NoBrush);

    // Gives the rectangle of the whole block, even where it starts on an earlier page: a block
    // beginning one row of 20 above the band gets a y that lies 20 above top.
    const auto cellRect = [&](const GridBlock &b, double top) {
        const double x = offset(columns.first, b.column, &PrintGrid::columnWidth);
        const double y = top + offset(rows.first, b.row, &PrintGrid::rowHeight);
        return QRectF(x, y, offset(b.column, b.lastColumn() + 1, &PrintGrid::columnWidth),
                      offset(b.row, b.lastRow() + 1, &PrintGrid::rowHeight));
    };
    const auto drawCell = [&](const QRectF &rect, Qt::Alignment align, const QString &text) {
        if (!text.isEmpty()) {
            painter.drawText(rect.adjusted(kCellPadding, 0, -kCellPadding, 0),
                             int(align) | Qt::TextSingleLine, text);
        }
        if (gridLines)
            painter.drawRect(rect);
    };

    painter.setFont(cellFont());
    // Drawn before the clip is set, which begins below the headings and would cut them off.
    if (m_headingHeight > 0) {
        for (int c = columns.first; c <= columns.last; ++c) {
            const QRectF rect(offset(columns.first, c, &PrintGrid::columnWidth), 0,
                              m_grid.columnWidth(c), m_headingHeight);
            painter.fillRect(rect, QColor(235, 235, 235));
            drawCell(rect, Qt::AlignCenter, m_grid.columnHeading(c));
        }
    }

    // Cuts off the parts of a block that belong to neighbouring pages.
    painter.setClipRect(QRectF(0, m_headingHeight, width, height));
    for (int r = rows.first; r <= rows.last; ++r) {
        for (int c = columns.first; c <= columns.last; ++c) {
            const GridBlock b = m_grid.blockAt(r, c);
            // A block is drawn once per page, from its first cell on that page.
            if (r != std::max(b.row, rows.first) || c != std::max(b.column, columns.first))
                continue;
            drawCell(cellRect(b, m_headingHeight), alignmentFor(m_grid.attribute(b.row, b.column)),
                     m_grid.cellText(b.row, b.column));
        }
    }
    painter.restore();
}

} // namespace vendrel
