#pragma once
// A print grid laid out on pages: rows and columns are broken into bands that fit
// the printable area (a merged block is not split where it fits on one page),
// pages run down the rows first, then across. Grid lengths are 1/96 inch, scaled
// by the printer's resolution and the settings' scale. Column headings, when the
// grid has them, repeat at the top of every page.

#include "printing/printgrid.h"

#include <QList>

class QPainter;
class QPrinter;

namespace vendrel {

// Paper, orientation and margins of the settings on printer.
void applyPageSettings(QPrinter &printer, const PrintSettings &settings);

class GridPages {
public:
    // printer must already carry the page settings.
    GridPages(const PrintGrid &grid, const QPrinter &printer);

    int pageCount() const { return int(m_rowBands.size() * m_columnBands.size()); }
    // The pages the settings' print range asks for, 1-based, in order.
    QList<int> selectedPages() const;
    // Paints page (1-based) with the painter's origin at the printable area's corner.
    void paint(QPainter &painter, int page) const;

private:
    struct Band {
        int first;
        int last;
    };
    using Extent = int (PrintGrid::*)(int) const;
    QList<Band> breakIntoBands(int count, double available, Extent extent, bool byRows) const;
    double offset(int from, int to, Extent extent) const;

    const PrintGrid &m_grid;
    double m_factor = 1;
    int m_headingHeight = 0;
    QList<Band> m_rowBands;
    QList<Band> m_columnBands;
};

} // namespace vendrel
