#pragma once
// The printer seam on Qt: pages go to the system's default printer; where the
// machine has none (or a test asks for it), into a new PDF file in the folder
// "打印输出" of the program directory, named by the date and time of the print and
// written under a temporary name until the job is complete.
// Jobs of several pages show their progress.

#include "platform/locations.h"
#include "platform/printer.h"

class QPrinter;
class QWidget;

namespace vendrel {

class Clock;

class QtPrinter final : public Printer {
public:
    enum class Destination { SystemPrinter, PdfFolder };

    // parent owns the progress and preview windows; without one the progress window
    // stands over the active window.
    QtPrinter(Locations locations, const Clock &clock, QWidget *parent,
              Destination destination = Destination::SystemPrinter);

    Result<PrintedTo> printGrid(const PrintGrid &grid) override;
    Result<PrintedTo> printGridPages(const NextGridPage &nextPage) override;
    Result<PrintedTo> printText(const QString &text, const QString &fontFamily, int pointSize,
                                const QList<int> &blockStarts = {}) override;

    // The grid's pages on screen in a preview window, from where they can be
    // printed to the same destination. Refused, without a window, when there is
    // neither a printer nor a folder for the PDF file.
    Status previewGrid(const PrintGrid &grid);

    // The folder PDF files are written to.
    static QString pdfFolderName();
    // Removes what jobs cut short left in that folder. Only while no job can run:
    // before the main window opens its first.
    static void removeUnfinishedFiles(const Locations &locations);

private:
    Result<PrintedTo> chooseOutput(QPrinter &printer) const;

    Locations m_locations;
    const Clock &m_clock;
    QWidget *m_parent;
    Destination m_destination;
};

} // namespace vendrel
