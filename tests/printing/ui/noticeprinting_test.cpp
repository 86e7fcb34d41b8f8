// A text printed in blocks (the copies of notices): pages break only between
// blocks, and a block longer than a page still prints every line.
#include "printing/ui/qtprinter.h"

#include "printing/ui/pdftools.h"
#include "support/fixedclock.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

class BlockPrinting : public ::testing::Test {
protected:
    // Blocks of the given line counts, each line naming its block and line ("块2行7");
    // like a notice copy, each block starts with a line end.
    static QString blocksText(const QList<int> &lineCounts, QList<int> *starts)
    {
        QString text;
        for (int b = 0; b < lineCounts.size(); ++b) {
            starts->append(int(text.size()));
            for (int l = 1; l <= lineCounts[b]; ++l)
                text += QStringLiteral("\r\n块%1行%2").arg(b + 1).arg(l);
        }
        return text;
    }

    QString print(const QString &text, const QList<int> &starts)
    {
        const Result<PrintedTo> printed = printer.printText(text, QStringLiteral("宋体"), 14, starts);
        EXPECT_TRUE(printed.isOk()) << printed.message().toStdString();
        return printed ? QDir::fromNativeSeparators(printed->where) : QString();
    }

    TempDir dir;
    FixedClock clock;
    QtPrinter printer{Locations(dir.path(), dir.file("drive-a")), clock, nullptr, QtPrinter::Destination::PdfFolder};
};

TEST_F(BlockPrinting, PagesBreakOnlyBetweenBlocks)
{
    QList<int> starts;
    const QString text = blocksText({25, 25, 25}, &starts);
    // Without blocks the second block begins at the foot of the first page.
    const QString flowing = print(text, {});
    ASSERT_TRUE(pdfPageText(flowing, 1).contains(QStringLiteral("块2行1\n")));

    const QString pdf = print(text, starts);
    ASSERT_EQ(pdfPageCount(pdf), 3);
    for (int p = 1; p <= 3; ++p) {
        const QString page = pdfPageText(pdf, p);
        EXPECT_TRUE(page.trimmed().startsWith(QStringLiteral("块%1行1\n").arg(p))) << p;
        EXPECT_TRUE(page.contains(QStringLiteral("块%1行25").arg(p))) << p;
    }
}

TEST_F(BlockPrinting, ABlockLongerThanAPageBreaksInsideAndKeepsEveryLine)
{
    QList<int> starts;
    const QString text = blocksText({5, 120}, &starts);
    const QString pdf = print(text, starts);
    const int pages = pdfPageCount(pdf);
    EXPECT_GE(pages, 3);
    EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("块2行1"))) << "a block that fits no page starts at once";
    const QString all = pdfText(pdf);
    for (int l = 1; l <= 120; ++l)
        EXPECT_EQ(all.count(QStringLiteral("块2行%1\n").arg(l)), 1) << l;
}

} // namespace
