// A job of grid pages on the Qt printer: one page per grid in one PDF file, and
// no file left when the job is stopped.
#include "platform/locations.h"
#include "printing/printgrid.h"
#include "printing/ui/pdftools.h"
#include "printing/ui/qtprinter.h"
#include "support/fixedclock.h"
#include "support/tempdir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

class GridPageJob : public testing::Test {
protected:
    // A job that lays names out one after the other on one grid; stopAt (1-based)
    // answers an error instead of that page.
    NextGridPage pagesOf(const QStringList &names, int stopAt = 0)
    {
        return [this, names, stopAt]() -> Result<const PrintGrid *> {
            if (++asked == stopAt)
                return Status::error(StatusCode::Failed, QStringLiteral("已取消"));
            if (asked > names.size())
                return nullptr;
            grid.setCellText(3, 2, names[asked - 1]);
            return &grid;
        };
    }
    QStringList pdfFiles() const
    {
        return QDir(dir.file(QtPrinter::pdfFolderName())).entryList({QStringLiteral("*.pdf")});
    }

    TempDir dir;
    FixedClock clock;
    QtPrinter printer{Locations(dir.path(), dir.file("drive-a")), clock, nullptr, QtPrinter::Destination::PdfFolder};
    PrintGrid grid{6, 4};
    int asked = 0;
};

TEST_F(GridPageJob, EachGridIsAPageOfOneFile)
{
    const Result<PrintedTo> printed = printer.printGridPages(pagesOf({"张三", "李四", "王五"}));
    ASSERT_TRUE(printed.isOk()) << printed.message().toStdString();
    EXPECT_TRUE(printed->toFile);
    EXPECT_EQ(printed->pages, 3);
    const QString pdf = QDir::fromNativeSeparators(printed->where);
    EXPECT_EQ(pdfFiles(), QStringList{QStringLiteral("20090105-093000.pdf")});
    ASSERT_EQ(pdfPageCount(pdf), 3);
    const QStringList names{"张三", "李四", "王五"};
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfPageText(pdf, page);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(text.contains(names[n]), n + 1 == page) << page << " " << names[n].toStdString();
    }
}

TEST_F(GridPageJob, AJobStoppedOnTheWayLeavesNoFileAndGivesTheReason)
{
    const Result<PrintedTo> printed = printer.printGridPages(pagesOf({"张三", "李四", "王五"}, 3));
    ASSERT_FALSE(printed.isOk());
    EXPECT_EQ(printed.message(), QStringLiteral("已取消"));
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(pdfFiles().isEmpty());
}

TEST_F(GridPageJob, AJobWithoutPagesOpensNothing)
{
    const Result<PrintedTo> printed = printer.printGridPages(pagesOf({}));
    ASSERT_FALSE(printed.isOk());
    EXPECT_EQ(printed.message(), QStringLiteral("没有要打印的页。"));
    EXPECT_FALSE(QDir(dir.file(QtPrinter::pdfFolderName())).exists());
}

} // namespace
