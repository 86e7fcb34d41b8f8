#pragma once
// The ledger table window's measurements on the list of every subscriber (the
// list 列出清单 writes, N rows of nine fields): opening and showing the window
// with its total row, and the spreadsheet export of the list (.xls and .xlsx).

#include "measurement.h"
#include "noprompts.h"
#include "officegenerator.h"

#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/prompts.h"

namespace vendrel::bench {

class PrintingBench {
public:
    // Writes the office and the list into dir (untimed).
    PrintingBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    void openTable();
    void exportList(const QString &fileName); // .xls or .xlsx

    QString m_dir;
    SystemClock m_clock;
    NoPrompts m_prompts;
    LocalFileSystem m_files;
};

} // namespace vendrel::bench
