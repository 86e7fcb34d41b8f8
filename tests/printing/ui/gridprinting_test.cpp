// Printing a grid and a text to PDF files, read back with pdftotext: cells, merges,
// row heights, paper, orientation, page breaks, page range and scale.
#include "printing/ui/qtprinter.h"

#include "printing/listfixture.h"
#include "printing/printgrid.h"
#include "printing/ui/pdftools.h"
#include "support/fixedclock.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// A receipt laid out the way the receipt commands do it.
void layOutReceipt(PrintGrid &grid)
{
    // Arguments are top row, left column, number of rows, number of columns, counted from 1: (3,
    // 3, 1, 2) joins columns 3 and 4 of row 3.
    grid.mergeBlock(3, 3, 1, 2);
    grid.mergeBlock(1, 2, 1, 2);
    grid.mergeBlock(2, 1, 1, 4);
    grid.setBlockAttribute(1, 1, 6, 4, 5);
    // Rows 2 to 6 become a fifth taller than row 1, cut to a whole number: a height of 24 would
    // give 28.8 and so 28.
    grid.setRowHeights(2, 6, int(grid.rowHeight(1) * 1.2));
    grid.setCellText(1, 2, QStringLiteral(" 收         据"));
    grid.setCellText(3, 1, QStringLiteral("    收到"));
    grid.setCellText(3, 2, QStringLiteral("张三"));
    grid.setCellText(3, 3, QStringLiteral("用户地址  东庄3号"));
    grid.setCellText(4, 1, QStringLiteral("人民币大写"));
    grid.mergeBlock(4, 2, 1, 3);
    grid.setCellText(4, 2, QStringLiteral("叁拾元整"));
    grid.mergeBlock(5, 1, 1, 4);
    grid.setCellText(5, 1, QStringLiteral(" 收视费缴至2009年5月10日"));
    grid.mergeBlock(6, 3, 1, 2);
    grid.setCellText(6, 3, QStringLiteral("2009年1月5日"));
    // Texts hidden under a merge are not printed.
    grid.setCellText(4, 3, QStringLiteral("藏在合并里"));
    for (int c = 1; c <= 4; ++c)
        grid.setColumnWidth(c, 150);
}

// Prints into a PDF folder under a temporary directory, with a clock that moves only when a test
// sets it, so the name of a printed file is known beforehand. The printer is built from dir and
// clock, so both must stay declared above it.
class GridPrinting : public ::testing::Test {
protected:
    TempDir dir;
    // The file name is made from this time: 20090105-093015.
    FixedClock clock{QDateTime(QDate(2009, 1, 5), QTime(9, 30, 15))};
    QtPrinter printer{Locations(dir.path(), dir.file("drive-a")), clock, nullptr, QtPrinter::Destination::PdfFolder};

    // Gives the path of the printed file with forward slashes, so that it compares equal to
    // dir.file(). A failed result is reported and gives an empty path; the early return is needed
    // because EXPECT_TRUE lets the function run on to where the result is read.
    QString printed(const Result<PrintedTo> &result)
    {
        EXPECT_TRUE(result) << result.message().toStdString();
        if (!result)
            return {};
        EXPECT_TRUE(result->toFile);
        return QDir::fromNativeSeparators(result->where);
    }
};

TEST_F(GridPrinting, PreviewWithNowhereToPrintIsRefusedWithoutAWindow)
{
    QFile blocker(dir.file(QtPrinter::pdfFolderName())); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    bool windowOpened = false;
    QTimer closer; // dies with the test when no window came
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *shown = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            windowOpened = true;
            shown->reject();
        }
    });
    // A zero timer fires once an event loop runs. The test runs none itself, so the timer fires
    // only if previewGrid does, as a modal dialog would; closer then rejects that dialog, and the
    // test fails at its checks instead of waiting for a user.
    closer.start(0);
    PrintGrid grid(6, 4);
    layOutReceipt(grid);
    const Status status = printer.previewGrid(grid);
    EXPECT_EQ(status.code(), StatusCode::Io);
    EXPECT_FALSE(windowOpened);
}

TEST_F(GridPrinting, ReceiptGoesIntoADatedPdfFileWithItsCells)
{
    PrintGrid grid(6, 4);
    layOutReceipt(grid);
    const QString pdf = printed(printer.printGrid(grid));
    EXPECT_EQ(pdf, dir.file(QStringLiteral("打印输出/20090105-093015.pdf")));
    EXPECT_EQ(pdfPageCount(pdf), 1);
    const QString text = pdfText(pdf);
    // The title is typed with a run of blanks between its two characters, so the pattern takes
    // whitespace of whatever length.
    EXPECT_TRUE(pdfText(pdf, true).contains(QRegularExpression(QStringLiteral("收\\s+据"))));
    // simplified() folds each run of whitespace into one blank. That is why the address, typed
    // with two blanks, is looked for with one.
    for (const char *cell : {"收到", "张三", "用户地址 东庄3号", "人民币大写", "叁拾元整",
                             "收视费缴至2009年5月10日", "2009年1月5日"})
        EXPECT_TRUE(text.simplified().contains(QString::fromUtf8(cell))) << cell << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("藏在合并里")));
    EXPECT_EQ(pdfPageSize(pdf), QStringLiteral("595x842")); // A4 portrait

    // A second print in the same second gets a file of its own.
    EXPECT_EQ(printed(printer.printGrid(grid)), dir.file(QStringLiteral("打印输出/20090105-093015-2.pdf")));
    pdfForALook(pdf, QStringLiteral("receipt"));
}

TEST_F(GridPrinting, PaperAndOrientationFollowTheSettings)
{
    // Sizes are in points. Orientation 1 turns the sheet: paper 0 turned gives 842x595. Paper 99
    // stands for a number outside the known ones and comes out as upright A4.
    const struct {
        int paper, orientation;
        const char *size;
    } cases[] = {{0, 1, "842x595"}, {2, 0, "420x595"}, {1, 1, "1191x842"}, {4, 0, "612x792"}, {99, 0, "595x842"}};
    for (const auto &c : cases) {
        PrintGrid grid(1, 1);
        grid.setCellText(1, 1, QStringLiteral("纸"));
        PrintSettings s;
        s.paperType = c.paper;
        s.orientation = c.orientation;
        grid.applyPrintSettings(s);
        // A new second gives each case a plain file name, without the "-2" that a second print in
        // the same second would get.
        clock.set(clock.now().addSecs(1));
        EXPECT_EQ(pdfPageSize(printed(printer.printGrid(grid))), QString::fromLatin1(c.size)) << c.paper;
    }
}

// Adds a grid filled from a list file of 120 households, long enough to need several pages.
class ListPrinting : public GridPrinting {
protected:
    void SetUp() override
    {
        QList<ListRow> rows;
        for (int i = 1; i <= 120; ++i)
            rows.append({QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("户主%1").arg(i),
                         QStringLiteral("东庄"), double(i), QDate(2009, 1, 1), 0});
        writeList(list, rows);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a grid
        // without its list.
        ASSERT_TRUE(grid.setSourceFile(list));
    }
    // Range 0 prints everything and ignores the page numbers given with it here; range 1 prints
    // from first to last, so settings(1, 2, 3) prints two pages.
    PrintSettings settings(int range, int first, int last, int scale = 100)
    {
        PrintSettings s;
        s.leftMargin = s.rightMargin = s.topMargin = s.bottomMargin = 100;
        s.printRange = range;
        s.firstPage = first;
        s.lastPage = last;
        s.scalePercent = scale;
        s.gridLines = true;
        return s;
    }
    // Base members are built first, so dir already exists when this path is formed.
    QString list = dir.file(QStringLiteral("xdqd.kvf"));
    PrintGrid grid{0, 0};
};

TEST_F(ListPrinting, RowsBreakIntoPagesWithTheHeadingsOnEach)
{
    grid.applyPrintSettings(settings(0, 1, 0));
    const QString pdf = printed(printer.printGrid(grid));
    const int pages = pdfPageCount(pdf);
    // With a single page the check for repeated headings would prove nothing.
    ASSERT_GT(pages, 1);
    QString all;
    for (int p = 1; p <= pages; ++p) {
        const QString text = pdfPageText(pdf, p);
        EXPECT_TRUE(text.contains(QStringLiteral("用户名称"))) << "page " << p;
        all += text;
    }
    // The line break closes the name: without it 户主1 would also be found in 户主10 and 户主120. A
    // count of 1 shows that no page break drops or repeats a row.
    for (int i = 1; i <= 120; ++i)
        EXPECT_EQ(all.count(QStringLiteral("户主%1\n").arg(i)), 1) << i;
    EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("户主1\n")));
    EXPECT_TRUE(pdfPageText(pdf, pages).contains(QStringLiteral("户主120")));
    pdfForALook(pdf, QStringLiteral("list"));
}

TEST_F(ListPrinting, PageRangeAndScaleChooseWhatIsPrinted)
{
    grid.applyPrintSettings(settings(0, 1, 0));
    // The page count of the full print is the measure for the checks below.
    const int allPages = pdfPageCount(printed(printer.printGrid(grid)));

    clock.set(clock.now().addSecs(1));
    grid.applyPrintSettings(settings(1, 2, 3));
    const QString range = printed(printer.printGrid(grid));
    EXPECT_EQ(pdfPageCount(range), 2);
    // The first household stands on page 1, so its absence shows that the range began later.
    EXPECT_FALSE(pdfText(range).contains(QStringLiteral("户主1\n")));

    clock.set(clock.now().addSecs(1));
    grid.applyPrintSettings(settings(1, 2, 0)); // 0: to the last page
    EXPECT_EQ(pdfPageCount(printed(printer.printGrid(grid))), allPages - 1);

    clock.set(clock.now().addSecs(1));
    grid.applyPrintSettings(settings(0, 1, 0, 50));
    // At half size more rows fit on a page, so fewer pages are needed.
    EXPECT_LT(pdfPageCount(printed(printer.printGrid(grid))), allPages);

    // A range that starts past the last page leaves nothing to print, which is a failure and not
    // an empty file.
    grid.applyPrintSettings(settings(1, allPages + 1, 0));
    EXPECT_FALSE(printer.printGrid(grid));
}

TEST_F(GridPrinting, MergedBlockMovesWholeToTheNextPage)
{
    PrintGrid grid(40, 2);
    PrintSettings s;
    grid.applyPrintSettings(s);
    grid.setRowHeights(1, 40, 60); // about 14 rows on a page
    // The block covers rows 12 to 16. A page takes about 14 rows, so a plain break would cut it;
    // instead it moves to page 2 whole, while row 11 stays on page 1.
    grid.mergeBlock(12, 1, 5, 2);
    grid.setCellText(12, 1, QStringLiteral("合并块"));
    grid.setCellText(11, 1, QStringLiteral("第十一行"));
    const QString pdf = printed(printer.printGrid(grid));
    EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("第十一行")));
    EXPECT_TRUE(pdfPageText(pdf, 2).contains(QStringLiteral("合并块")));
}

TEST_F(GridPrinting, TextIsBrokenIntoPagesWithEveryLine)
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("    第%1行 催收通知").arg(i);
    const Result<PrintedTo> result = printer.printText(lines.join(QStringLiteral("\r\n")), QStringLiteral("宋体"), 14);
    const QString pdf = printed(result);
    const int pages = pdfPageCount(pdf);
    // More than two pages means that at least one page has a break on both sides.
    EXPECT_GT(pages, 2);
    EXPECT_EQ(result->pages, pages);
    const QString text = pdfText(pdf);
    for (int i = 1; i <= 150; ++i)
        EXPECT_EQ(text.count(QStringLiteral("第%1行 ").arg(i)), 1) << i;
    EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("第1行")));
    EXPECT_TRUE(pdfPageText(pdf, pages).contains(QStringLiteral("第150行")));
}

} // namespace
