#pragma once
// Where printed pages go. The Qt printer sends them to the system's default printer
// or, on a machine without a printer, into a PDF file in the program directory's
// folder "打印输出", and says which; tests print to PDF files.

#include "common/result.h"

#include <QList>
#include <QString>
#include <functional>

namespace vendrel {

class PrintGrid;

// The next page of a job printed one grid at a time: the grid laid out for that
// page, nullptr when the job is complete, or an error that stops the job. The
// printer draws the grid before it asks again, so one grid can serve every page.
using NextGridPage = std::function<Result<const PrintGrid *>()>;

struct PrintedTo {
    bool toFile = false; // no printer: the pages are in a PDF file
    QString where;       // the printer's name, or the PDF file's path
    int pages = 0;
};

class Printer {
public:
    virtual ~Printer() = default;
    // The grid's cells, merges and row heights, laid out with the grid's print settings.
    virtual Result<PrintedTo> printGrid(const PrintGrid &grid) = 0;
    // One job of many grids, each starting on a new page, with the page settings of
    // the first; no page is kept after it is drawn. A job stopped by an error (or
    // with no page at all) is discarded where the destination allows it, a PDF
    // file is removed, and the error is returned.
    virtual Result<PrintedTo> printGridPages(const NextGridPage &nextPage) = 0;
    // A plain text broken into pages, in the font family at the size in points. With
    // blockStarts (offsets in text, ascending), a page breaks only where a block
    // begins, unless a block is longer than a page; the line end a block starts
    // with finishes the line before it.
    virtual Result<PrintedTo> printText(const QString &text, const QString &fontFamily, int pointSize,
                                        const QList<int> &blockStarts = {}) = 0;
};

} // namespace vendrel
