#pragma once
// A printer for jobs of grid pages that keeps every page's cell texts instead of
// drawing them, and can be made to fail: on a given page, or when the job ends.

#include "platform/printer.h"
#include "printing/printgrid.h"

#include <gtest/gtest.h>
#include <vector>

namespace vendrel::test {

class PageRecordingPrinter final : public Printer {
public:
    // Cell texts of each page of the last job, row by row.
    std::vector<QStringList> pages;
    int failOnPage = 0;     // fail instead of drawing this page (1-based); 0: never
    bool failAtEnd = false; // fail after the last page, as a printer that cannot finish
    bool discarded = false; // the last job was stopped and dropped

    QString cell(int page, int row, int column) const
    {
        return pages.at(page - 1).at((row - 1) * m_columns + column - 1);
    }

    Result<PrintedTo> printGridPages(const NextGridPage &nextPage) override
    {
        pages.clear();
        discarded = false;
        for (;;) {
            Result<const PrintGrid *> grid = nextPage();
            if (!grid)
                return discard(grid.status());
            if (!*grid)
                break;
            if (int(pages.size()) + 1 == failOnPage)
                return discard(Status::error(StatusCode::Io, QStringLiteral("打印机卡纸")));
            QStringList cells;
            m_columns = (*grid)->columnCount();
            for (int r = 1; r <= (*grid)->rowCount(); ++r)
                for (int c = 1; c <= m_columns; ++c)
                    cells << (*grid)->cellText(r, c);
            pages.push_back(cells);
        }
        if (pages.empty())
            return discard(Status::error(StatusCode::RefusedInput, QStringLiteral("没有要打印的页。")));
        if (failAtEnd)
            return discard(Status::error(StatusCode::Io, QStringLiteral("打印机脱机")));
        return PrintedTo{false, QStringLiteral("测试打印机"), int(pages.size())};
    }

    Result<PrintedTo> printGrid(const PrintGrid &) override { return unexpected(); }
    Result<PrintedTo> printText(const QString &, const QString &, int, const QList<int> &) override { return unexpected(); }

private:
    Result<PrintedTo> discard(const Status &why)
    {
        discarded = true;
        return why;
    }
    static Result<PrintedTo> unexpected()
    {
        ADD_FAILURE() << "a single grid or text printed where a job of pages was expected";
        return Status::error(StatusCode::Failed, QStringLiteral("not in this test"));
    }

    int m_columns = 0;
};

} // namespace vendrel::test
