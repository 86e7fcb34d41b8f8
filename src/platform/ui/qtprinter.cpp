/*
 * Prints a grid or a plain text through a QPrinter, or shows the grid in a preview dialog. A print
 * run first settles where the output goes, then applies the page layout, because the split into
 * pages is computed from the configured printer. It then paints page after page through one
 * QPainter, ends it and turns the printer's final state into the result. The default printer is
 * used when it is wanted and present; otherwise the output is a PDF file.
 */
#include "platform/ui/qtprinter.h"

#include "platform/clock.h"
#include "printing/ui/gridpages.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QTextDocument>
#include <memory>

namespace vendrel {

namespace {

// A progress dialog that appears only when a job takes a while.
class PrintProgress {
public:
    PrintProgress(QWidget *parent, int pages)
    {
        // A one-page job leaves m_dialog null, and setDone() then does nothing.
        if (pages < 2)
            return;
        // The null QString as cancel text leaves out the cancel button, so a started job runs to
        // its last page.
        m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在打印，请稍候……"), QString(), 0,
                                                     pages, parent);
        m_dialog->setObjectName(QStringLiteral("printProgress"));
        m_dialog->setWindowTitle(QStringLiteral("打印"));
        // A window-modal progress dialog processes pending events inside setValue(), so it can
        // redraw while the print loop holds the thread.
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(500);
    }
    void setDone(int pages)
    {
        if (m_dialog)
            m_dialog->setValue(pages);
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

Status cannotPrint()
{
    return Status::error(QStringLiteral("无法开始打印，请检查打印机。"));
}

// Call this after painter.end(), once the output is closed. For a PDF run the file must also exist
// on disk, whatever state the printer reports.
Result<PrintedTo> finished(QPrinter &printer, PrintedTo to, int pages)
{
    to.pages = pages;
    if (printer.printerState() == QPrinter::Error)
        return Status::error(QStringLiteral("打印出错，请检查打印机。"));
    if (to.toFile && !QFileInfo::exists(to.where))
        return Status::error(QStringLiteral("无法写入文件 ") + to.where);
    return to;
}

} // namespace

QtPrinter::QtPrinter(Locations locations, const Clock &clock, QWidget *parent, Destination destination)
    : m_locations(std::move(locations)), m_clock(clock), m_parent(parent), m_destination(destination)
{
}

QString QtPrinter::pdfFolderName()
{
    return QStringLiteral("打印输出");
}

Result<PrintedTo> QtPrinter::chooseOutput(QPrinter &printer) const
{
    if (m_destination == Destination::SystemPrinter) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // Without a default printer, control falls through to the PDF output below.
        if (!info.isNull()) {
            printer.setPrinterName(info.printerName());
            return PrintedTo{false, info.printerName()};
        }
    }
    const QString folder = m_locations.file(pdfFolderName());
    if (!QDir().mkpath(folder))
        return Status::error(QStringLiteral("无法建立文件夹 ") + folder);
    const QString stamp = m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder).filePath(stamp + QStringLiteral(".pdf"));
    // Runs within the same second share a stamp. If stamp.pdf exists, the names stamp-2.pdf,
    // stamp-3.pdf and so on are tried until a free one is found, so earlier output is kept.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2.pdf").arg(stamp).arg(n));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The page count is not known yet; finished() fills it in.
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
    if (selected.isEmpty())
        return Status::error(QStringLiteral("没有要打印的页。"));

    PrintProgress progress(m_parent, int(selected.size()));
    // Declared after printer, so on an early return it is destroyed while its device still exists.
    QPainter painter;
    if (!painter.begin(&printer))
        return cannotPrint();
    for (int i = 0; i < selected.size(); ++i) {
        // begin() has already opened the first page, so three selected pages need two newPage()
        // calls.
        if (i > 0)
            printer.newPage();
        pages.paint(painter, selected[i]);
        progress.setDone(i + 1);
    }
    painter.end();
    return finished(printer, *output, int(selected.size()));
}

void QtPrinter::previewGrid(const PrintGrid &grid)
{
    QPrinter printer(QPrinter::HighResolution);
    chooseOutput(printer);
    applyPageSettings(printer, grid.printSettings());
    QPrintPreviewDialog dialog(&printer, m_parent);
    dialog.setObjectName(QStringLiteral("printPreview"));
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&grid](QPrinter *target) {
        // The pages are worked out afresh at each paint request, since the operator can change
        // paper or orientation in the dialog. Capturing grid by reference holds because exec()
        // blocks until the dialog closes.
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
}

Result<PrintedTo> QtPrinter::printText(const QString &text, const QString &fontFamily, int pointSize)
{
    QPrinter printer(QPrinter::HighResolution);
    auto output = chooseOutput(printer);
    if (!output)
        return output;
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);

    QTextDocument document;
    // Laying out against the printer makes text metrics and page size use the same device pixels;
    // with screen metrics the text would not fit the page area computed below.
    document.documentLayout()->setPaintDevice(&printer);
    QFont font(fontFamily);
    font.setPointSize(pointSize);
    document.setDefaultFont(font);
    // The printer's 20 mm margins already frame the text, so the document's own margin is dropped.
    document.setDocumentMargin(0);
    document.setPlainText(text);
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    document.setPageSize(area.size());
    const int pageCount = document.pageCount();

    PrintProgress progress(m_parent, pageCount);
    QPainter painter;
    if (!painter.begin(&printer))
        return cannotPrint();
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            printer.newPage();
        painter.save();
        // The document is one tall strip of pages. With an area 1000 pixels high, page index 2 is
        // shifted up by 2000 and clipped to the strip from 2000 to 3000; save() and restore() keep
        // the shifts from adding up.
        painter.translate(0, -page * area.height());
        document.drawContents(&painter, QRectF(0, page * area.height(), area.width(), area.height()));
        painter.restore();
        progress.setDone(page + 1);
    }
    painter.end();
    return finished(printer, *output, pageCount);
}

} // namespace vendrel
