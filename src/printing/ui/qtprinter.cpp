/*
 * Paints grids and plain text through QPainter onto a QPrinter that is either a system printer or
 * a PDF file. A job picks its output with chooseOutput, sets the page, lays out its pages, points
 * a PDF at its unfinished name and then paints. That order matters: the layout measures in the
 * printer's own pixels, so output and page settings come before it. Once painting may have begun,
 * a job leaves through finished or abandoned, which rename or remove the unfinished file. The
 * preview instead paints whenever its dialog asks for pages.
 */
#include "printing/ui/qtprinter.h"

#include "platform/clock.h"
#include "platform/filesync.h"
#include "printing/ui/gridpages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QFontMetricsF>
#include <QTextLayout>
#include <vector>
#include <memory>

namespace vendrel {

namespace {

// A progress dialog that appears only when a job takes a while.
class PrintProgress {
public:
    PrintProgress(QWidget *parent, int pages)
    {
        // With one page or none m_dialog stays null, and setDone then does nothing.
        if (pages < 2)
            return;
        // The null cancel text gives the dialog no cancel button, so the operator cannot stop a
        // job from here.
        m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在打印，请稍候……"), QString(), 0,
                                                     pages, parent ? parent : QApplication::activeWindow());
        m_dialog->setObjectName(QStringLiteral("printProgress"));
        m_dialog->setWindowTitle(QStringLiteral("打印"));
        m_dialog->setWindowModality(Qt::WindowModal);
        // In milliseconds: Qt shows the window only when it expects the job to take longer than
        // this.
        m_dialog->setMinimumDuration(500);
    }
    void setDone(int pages)
    {
        // For a modal dialog setValue also processes pending events. That keeps the window
        // painted, but it means other event handlers can run between two pages.
        if (m_dialog)
            m_dialog->setValue(pages);
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

// A plain text laid out in lines that fit the page width, each line whole on one
// page. Given blocks move whole to the next page when they do not fit on this one.
class TextPages {
public:
    // Works in three passes: break the paragraphs into lines, add up the block heights, then give
    // each line its page and top. The printer must already have its page size and margins, because
    // width and heights are taken from it here and not updated later.
    TextPages(const QString &text, const QFont &font, QPrinter &printer, const QList<int> &blockStarts)
    {
        const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
        const double lineSpacing = QFontMetricsF(font, &printer).lineSpacing();
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        const std::vector<bool> startsBlock = blockParagraphs(text, int(paragraphs.size()), blockStarts);

        for (int p = 0; p < paragraphs.size(); ++p) {
            QString paragraph = paragraphs[p];
            // Splitting at LF leaves the CR of a CR LF line end on the paragraph; it is cut off so
            // that it does not enter the layout as a character.
            if (paragraph.endsWith(QLatin1Char('\r')))
                paragraph.chop(1);
            auto layout = std::make_unique<QTextLayout>(paragraph, font, &printer);
            layout->beginLayout();
            bool first = true;
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(area.width());
                line.setPosition(QPointF(0, 0)); // placed on its page when drawn
                // The taller of the two heights counts, so a line with glyphs higher than the
                // font's usual spacing does not run into the next. Only the first line of a
                // wrapped paragraph can open a block.
                m_lines.push_back({layout.get(), line.lineNumber(), std::max(line.height(), lineSpacing),
                                   first && startsBlock[p]});
                first = false;
            }
            layout->endLayout();
            // A paragraph that yields no line still takes one line spacing and keeps its block
            // start; otherwise the blank space would vanish from the print.
            if (first) // an empty line
                m_lines.push_back({nullptr, -1, lineSpacing, startsBlock[p]});
            m_layouts.push_back(std::move(layout));
        }

        // From each line to the end of its block, for the test whether a block fits.
        std::vector<double> restOfBlock(m_lines.size() + 1, 0);
        // Runs backwards so that each entry can add the one after it, unless that next line opens
        // a new block. Three lines of height 10, the third opening a block, give 20, 10, 10. The
        // extra last entry stays 0 and ends the sum.
        for (size_t i = m_lines.size(); i-- > 0;)
            restOfBlock[i] = m_lines[i].height
                             + (i + 1 < m_lines.size() && m_lines[i + 1].startsBlock ? 0 : restOfBlock[i + 1]);
        double y = 0;
        int page = 1;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            Line &l = m_lines[i];
            // A block moves only if it fits whole on a fresh page. With a page height of 100 and y
            // at 70, a block of 40 moves to the next page, while one of 120 starts here and breaks
            // between its lines.
            const bool blockMoves = l.startsBlock && y + restOfBlock[i] > area.height()
                                    && restOfBlock[i] <= area.height();
            // Without the test on y, a line taller than the page, or a block already at the top,
            // could leave an empty page before it.
            if (y > 0 && (blockMoves || y + l.height > area.height())) {
                ++page;
                y = 0;
            }
            l.page = page;
            l.top = y;
            y += l.height;
        }
        m_pageCount = page;
    }
    int pageCount() const { return m_pageCount; }
    void paint(QPainter &painter, int page) const
    {
        // Tops count from the painter's origin, which on a printer outside full-page mode is the
        // corner of the printable area, the same area the constructor measured.
        for (const Line &l : m_lines) {
            if (l.page == page && l.layout)
                l.layout->lineAt(l.number).draw(&painter, QPointF(0, l.top));
        }
    }

private:
    // Which paragraphs (lines of text) begin a block. A block that starts inside a
    // line (at the line end it starts with) begins with the next line.
    static std::vector<bool> blockParagraphs(const QString &text, int paragraphs, const QList<int> &blockStarts)
    {
        std::vector<bool> starts(paragraphs, false);
        int paragraph = 0;
        qsizetype scanned = 0;
        for (int offset : blockStarts) {
            // The count of line ends carries on from the last accepted offset, so the offsets must
            // ascend. A smaller one, or one beyond the text, is skipped.
            if (offset < scanned || offset > text.size())
                continue;
            paragraph += int(QStringView(text).mid(scanned, offset - scanned).count(QLatin1Char('\n')));
            scanned = offset;
            // In "ab\ncd" offset 3 stands right after the line end and marks paragraph 1. Offset
            // 2, on the line end itself, has counted no LF yet and is moved on to paragraph 1 as
            // well.
            const int begins = offset > 0 && text[offset - 1] != QLatin1Char('\n') ? paragraph + 1 : paragraph;
            // An offset inside the last line points one past the last paragraph, where there is
            // nothing to mark.
            if (begins < paragraphs)
                starts[begins] = true;
        }
        return starts;
    }

    struct Line {
        QTextLayout *layout; // null for an empty line
        int number;
        double height;
        bool startsBlock;
        int page = 1;
        double top = 0; // from the top of the printable area
    };
    // Owns the layouts that Line::layout points to. Each sits in its own allocation, so the
    // pointers stay valid while this vector grows.
    std::vector<std::unique_ptr<QTextLayout>> m_layouts;
    std::vector<Line> m_lines;
    int m_pageCount = 1;
};

Status noPages()
{
    return Status::error(StatusCode::RefusedInput, QStringLiteral("没有要打印的页。"));
}

Status cannotPrint()
{
    return Status::error(StatusCode::Io, QStringLiteral("无法开始打印，请检查打印机。"));
}

// A PDF file is written under a name of its own and takes its final name only when
// the job is complete, so a job cut short (the program killed) leaves no file that
// passes for a print; the next start removes what it left.
const QString kUnfinishedSuffix = QStringLiteral(".未完成");

QString unfinishedPath(const PrintedTo &to)
{
    // Undoes the native separators that chooseOutput put in for display. The suffix goes after the
    // full path, so both names lie in one folder and the last step is a plain rename.
    return QDir::fromNativeSeparators(to.where) + kUnfinishedSuffix;
}

// The job's pages go to the unfinished file.
void writeUnfinished(QPrinter &printer, const PrintedTo &to)
{
    // Has to run before QPainter::begin, which starts the output under the name set at that time.
    if (to.toFile)
        printer.setOutputFileName(unfinishedPath(to));
}

// A job that did not complete leaves no file.
Status abandoned(const PrintedTo &to, const Status &why)
{
    // Callers come here with no active painter, so nothing is still writing to the file being
    // removed.
    if (to.toFile)
        QFile::remove(unfinishedPath(to));
    return why;
}

Result<PrintedTo> finished(QPrinter &printer, PrintedTo to, int pages)
{
    to.pages = pages;
    // Read once, after the painter has ended, so an error during any page fails the whole job.
    if (printer.printerState() == QPrinter::Error)
        return abandoned(to, Status::error(StatusCode::Io, QStringLiteral("打印出错，请检查打印机。")));
    if (to.toFile) {
        const QString unfinished = unfinishedPath(to);
        const QString path = QDir::fromNativeSeparators(to.where);
        // The order carries the promise of the final name: contents synced first, then the rename,
        // then the folder. Renaming earlier could leave the final name on incomplete contents
        // after a power loss. QFile::rename does not overwrite, so a name taken in the meantime
        // makes the job fail.
        if (!QFileInfo::exists(unfinished) || !syncFile(unfinished) || !QFile::rename(unfinished, path)
            || !syncDir(QFileInfo(path).absolutePath()))
            return abandoned(to, Status::error(StatusCode::Io, QStringLiteral("无法写入文件 ") + to.where));
    }
    return to;
}

} // namespace

// The clock is kept by reference and must outlive this object.
QtPrinter::QtPrinter(Locations locations, const Clock &clock, QWidget *parent, Destination destination)
    : m_locations(std::move(locations)), m_clock(clock), m_parent(parent), m_destination(destination)
{
}

QString QtPrinter::pdfFolderName()
{
    return QStringLiteral("打印输出");
}

void QtPrinter::removeUnfinishedFiles(const Locations &locations)
{
    QDir folder(locations.file(pdfFolderName()));
    // The filter matches the suffix at the end of the name, so completed PDF files stay. A file
    // that cannot be removed is left for the next call.
    for (const QString &name : folder.entryList({QLatin1Char('*') + kUnfinishedSuffix}, QDir::Files | QDir::Hidden))
        folder.remove(name);
}

Result<PrintedTo> QtPrinter::chooseOutput(QPrinter &printer) const
{
    // When the system has no default printer, control falls through to the PDF folder. The toFile
    // flag in the result tells the later steps which of the two was taken.
    if (m_destination == Destination::SystemPrinter) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (!info.isNull()) {
            printer.setPrinterName(info.printerName());
            return PrintedTo{false, info.printerName()};
        }
    }
    const QString folder = m_locations.file(pdfFolderName());
    if (!QDir().mkpath(folder))
        return Status::error(StatusCode::Io, QStringLiteral("无法建立文件夹 ") + folder);
    const QString stamp = m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder).filePath(stamp + QStringLiteral(".pdf"));
    // Two jobs within one second share a stamp: the first gets stamp.pdf, the next stamp-2.pdf,
    // then stamp-3.pdf.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2.pdf").arg(stamp).arg(n));
    // Set explicitly so that the format does not hang on the file name, which writeUnfinished
    // later changes to one not ending in .pdf.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return PrintedTo{true, QDir::toNativeSeparators(path)};
}

Result<PrintedTo> QtPrinter::printGrid(const PrintGrid &grid)
{
    QPrinter printer(QPrinter::HighResolution);
    auto output = chooseOutput(printer);
    if (!output)
        return output;
    applyPageSettings(printer, grid.printSettings());
    const GridPages pages(grid, printer);
    const QList<int> selected = pages.selectedPages();
    // No painter has begun yet, so there is no file to remove.
    if (selected.isEmpty())
        return noPages();

    PrintProgress progress(m_parent, int(selected.size()));
    writeUnfinished(printer, *output);
    QPainter painter;
    if (!painter.begin(&printer))
        return abandoned(*output, cannotPrint());
    for (int i = 0; i < selected.size(); ++i) {
        // QPainter::begin has already opened the first page; calling newPage before it would put
        // out a blank sheet.
        if (i > 0)
            printer.newPage();
        pages.paint(painter, selected[i]);
        progress.setDone(i + 1);
    }
    // Ended by hand rather than by the destructor, because finished needs the file completely
    // written before it syncs and renames it.
    painter.end();
    return finished(printer, *output, int(selected.size()));
}

// Pulls one grid after another into a single job until nextPage gives null; an error drops the
// job. The total is unknown beforehand, so no progress window is shown. The first grid's page
// settings hold for the whole job.
Result<PrintedTo> QtPrinter::printGridPages(const NextGridPage &nextPage)
{
    // The first grid brings the page settings, so it comes before anything is opened.
    Result<const PrintGrid *> grid = nextPage();
    if (!grid)
        return grid.status();
    if (!*grid)
        return noPages();
    QPrinter printer(QPrinter::HighResolution);
    auto output = chooseOutput(printer);
    if (!output)
        return output;
    applyPageSettings(printer, (*grid)->printSettings());

    writeUnfinished(printer, *output);
    QPainter painter;
    if (!painter.begin(&printer))
        return abandoned(*output, cannotPrint());
    // The abort comes before the end, because ending the painter would complete the job.
    const auto discard = [&](const Status &why) -> Result<PrintedTo> {
        printer.abort(); // a printer that can still drop the job drops it; a PDF file is removed
        painter.end();
        return abandoned(*output, why);
    };
    int printed = 0;
    while (*grid) {
        const GridPages pages(**grid, printer);
        const QList<int> selected = pages.selectedPages();
        // One grid without pages to print drops the whole job, including the pages already
        // painted.
        if (selected.isEmpty())
            return discard(noPages());
        for (int page : selected) {
            // The count runs across grids, so the first page of a later grid also starts on a new
            // sheet.
            if (printed++ > 0)
                printer.newPage();
            pages.paint(painter, page);
        }
        // The current grid is fully painted by now, so the caller may refill the same object for
        // the next round.
        grid = nextPage();
        if (!grid)
            return discard(grid.status());
    }
    painter.end();
    return finished(printer, *output, printed);
}

Status QtPrinter::previewGrid(const PrintGrid &grid)
{
    QPrinter printer(QPrinter::HighResolution);
    // The preview prints where a print would go: without that place it would print nowhere.
    if (Result<PrintedTo> output = chooseOutput(printer); !output)
        return output.status();
    applyPageSettings(printer, grid.printSettings());
    QPrintPreviewDialog dialog(&printer, m_parent);
    dialog.setObjectName(QStringLiteral("printPreview"));
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    // Qt may ask for the pages repeatedly, so each request lays them out anew for its target.
    // Holding grid by reference works because exec returns before this method does.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&grid](QPrinter *target) {
        const GridPages pages(grid, *target);
        QPainter painter(target);
        const QList<int> selected = pages.selectedPages();
        for (int i = 0; i < selected.size(); ++i) {
            if (i > 0)
                target->newPage();
            pages.paint(painter, selected[i]);
        }
    });
    dialog.exec();
    return Status::ok();
}

Result<PrintedTo> QtPrinter::printText(const QString &text, const QString &fontFamily, int pointSize,
                                       const QList<int> &blockStarts)
{
    QPrinter printer(QPrinter::HighResolution);
    auto output = chooseOutput(printer);
    if (!output)
        return output;
    // Text brings no page settings of its own. A4 less 20 mm on each side leaves 170 by 257 mm,
    // and TextPages needs that area fixed first.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    QFont font(fontFamily);
    font.setPointSize(pointSize);
    const TextPages pages(text, font, printer, blockStarts);

    PrintProgress progress(m_parent, pages.pageCount());
    writeUnfinished(printer, *output);
    QPainter painter;
    if (!painter.begin(&printer))
        return abandoned(*output, cannotPrint());
    // Pages count from 1 and there is at least one, so an empty text prints a blank page.
    for (int page = 1; page <= pages.pageCount(); ++page) {
        if (page > 1)
            printer.newPage();
        pages.paint(painter, page);
        progress.setDone(page);
    }
    painter.end();
    return finished(printer, *output, pages.pageCount());
}

} // namespace vendrel
