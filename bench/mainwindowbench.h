#pragma once
// The main window's measurements: logging in to a usable main window with the
// village tree cache in place (login_warm) and with the tree rebuilt from the
// registry and every address (login_rebuild), the refresh of the display, and one
// step to the next subscriber. And the memory one logged-in window holds
// (office_rss_mb), measured in a child process of its own.

#include "measurement.h"
#include "noprompts.h"
#include "officegenerator.h"

#include "mainwindow/ui/mainwindow.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/prompts.h"
#include "printing/ui/qtprinter.h"
#include "session/services.h"

#include <functional>
#include <memory>
#include <optional>

namespace vendrel::bench {

class MainWindowBench {
public:
    // Writes the office into dir/warm with its tree cache and a copy without the
    // cache into dir/rebuild (untimed).
    MainWindowBench(const OfficeGenerator &office, const QString &dir);
    ~MainWindowBench();
    std::vector<Measurement> measurements();
    // What prints `office_rss_mb M - -`: the resident memory of a child that has
    // logged in to a copy of the warm office and built its display. It needs only
    // the copy, so it can run after this group is gone.
    std::function<void()> memoryReport(const QString &program) const;

    // A logged-in run in one program directory.
    struct Run {
        explicit Run(const Services &s) : services(s) {}
        const Services services;
        std::unique_ptr<MainWindow> window;
    };
    static std::unique_ptr<Run> loginIn(const QString &dir, Clock &clock, Prompts &prompts, FileSystem &files,
                                        Printer &printer);

private:
    std::unique_ptr<Run> login(const QString &dir);
    void step();

    QString m_warmDir;
    QString m_rebuildDir;
    QString m_memoryDir;
    SystemClock m_clock;
    NoPrompts m_prompts;
    LocalFileSystem m_files;
    QtPrinter m_printer{Locations({}, {}), m_clock, nullptr, QtPrinter::Destination::PdfFolder};
    std::unique_ptr<Run> m_warm;
    std::unique_ptr<Run> m_rebuilt;
};

// The child of memoryReport(): with its flag, logs in, prints its resident
// memory in MB and gives the exit code; std::nullopt without the flag.
std::optional<int> runOfficeMemoryChild(int argc, char **argv);

} // namespace vendrel::bench
