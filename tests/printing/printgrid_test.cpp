// The print grid: fixed tables, merges, attributes, row heights, and a record file
// as source.
#include "printing/printgrid.h"

#include "printing/listfixture.h"
#include "support/tempdir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Rows and columns are numbered from 1. A write outside the grid is dropped and a read outside it
// gives an empty text, so callers need no range check of their own.
TEST(PrintGridFixed, CellsAreAddressedFromOneAndIgnoredOutside)
{
    PrintGrid grid(6, 4);
    EXPECT_EQ(grid.rowCount(), 6);
    EXPECT_EQ(grid.columnCount(), 4);
    grid.setCellText(1, 1, QStringLiteral("左上"));
    grid.setCellText(6, 4, QStringLiteral("右下"));
    // Each pair is one step past an edge of the 6 by 4 grid: row 0, column 0, row 7 and column 5.
    for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {7, 1}, {1, 5}})
        grid.setCellText(r, c, QStringLiteral("外"));
    EXPECT_EQ(grid.cellText(1, 1), QStringLiteral("左上"));
    EXPECT_EQ(grid.cellText(6, 4), QStringLiteral("右下"));
    EXPECT_EQ(grid.cellText(2, 2), QString());
    EXPECT_EQ(grid.cellText(0, 1), QString());
    EXPECT_EQ(grid.cellText(7, 1), QString());
    EXPECT_FALSE(grid.hasHeadings());

    // Row 7 was out of range a moment ago. Once appended it takes text like the rows the grid was
    // made with.
    grid.appendRow();
    EXPECT_EQ(grid.rowCount(), 7);
    grid.setCellText(7, 2, QStringLiteral("新"));
    EXPECT_EQ(grid.cellText(7, 2), QStringLiteral("新"));
}

TEST(PrintGridFixed, MergesShowAsOneBlockAndALaterOverlappingMergeReplaces)
{
    PrintGrid grid(6, 4);
    // Counts the signals, not the merges; the two numbers part at the end of the test.
    int changed = 0;
    QObject::connect(&grid, &PrintGrid::mergesChanged, [&] { ++changed; });
    grid.mergeBlock(3, 3, 1, 2);
    grid.mergeBlock(1, 2, 1, 2);
    grid.mergeBlock(2, 1, 1, 4);
    EXPECT_EQ(grid.merges().size(), 3);
    // A block is given as first row, first column, rows, columns. Column 4 lies inside {3, 3, 1,
    // 2}, which spans columns 3 and 4, so asking for a covered cell gives the whole block; a cell
    // in no merge, such as (1, 1), is a block of its own of size 1 by 1.
    EXPECT_EQ(grid.blockAt(3, 4), (GridBlock{3, 3, 1, 2}));
    EXPECT_EQ(grid.blockAt(1, 3), (GridBlock{1, 2, 1, 2}));
    EXPECT_EQ(grid.blockAt(1, 1), (GridBlock{1, 1, 1, 1}));

    // Receipts of different kinds merge row 4 differently: the last one counts.
    grid.mergeBlock(4, 2, 1, 3);
    // Columns 1 to 4 overlap the block at columns 2 to 4 just set, so that one is removed and not
    // kept beside the new one.
    grid.mergeBlock(4, 1, 1, 4);
    EXPECT_EQ(grid.blockAt(4, 3), (GridBlock{4, 1, 1, 4}));
    grid.mergeBlock(4, 1, 1, 4); // the same block again
    // Three merges from above plus one for row 4: the replaced block and the repeated one add
    // nothing.
    EXPECT_EQ(grid.merges().size(), 4);
    // Three signals from the first merges, two for row 4 and one for the repeat: merging the same
    // block again still signals.
    EXPECT_EQ(changed, 6);
}

TEST(PrintGridFixed, AttributesAndRowHeights)
{
    PrintGrid grid(6, 4);
    EXPECT_EQ(grid.attribute(2, 2), 0);
    // The arguments are first row, first column, number of rows, number of columns and value, so
    // this covers the whole grid and the next call changes a single cell.
    grid.setBlockAttribute(1, 1, 6, 4, 5);
    EXPECT_EQ(grid.attribute(6, 4), 5);
    grid.setBlockAttribute(2, 2, 1, 1, 9);
    EXPECT_EQ(grid.attribute(2, 2), 9);
    EXPECT_EQ(grid.attribute(2, 3), 5);
    // The values 7, 5 and 3 lie as on a numeric keypad: top left, centre, bottom right. 0, which a
    // cell has before it is set, means left and vertically centred.
    EXPECT_EQ(alignmentFor(5), Qt::AlignCenter);
    EXPECT_EQ(alignmentFor(0), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(alignmentFor(7), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(alignmentFor(3), Qt::AlignRight | Qt::AlignBottom);

    // The receipt layout: rows 2..6 at 1.2 times row 1.
    const int h = int(grid.rowHeight(1) * 1.2);
    // Both row numbers are included, so rows 2 to 6 make five custom heights and row 1 keeps the
    // default.
    grid.setRowHeights(2, 6, h);
    EXPECT_EQ(grid.rowHeight(1), PrintGrid::kDefaultRowHeight);
    for (int r = 2; r <= 6; ++r)
        EXPECT_EQ(grid.rowHeight(r), h);
    EXPECT_EQ(grid.customRowHeights().size(), 5u);
}

class PrintGridFile : public ::testing::Test {
protected:
    TempDir dir;
    // Initialised from dir, so dir has to be declared first.
    QString path = dir.file(QStringLiteral("xdqd.kvf"));
};

TEST_F(PrintGridFile, RecordsBecomeRowsAndFieldsColumns)
{
    writeList(path, threeSubscribers());
    // The size, the merge and the row height set here must all give way to the file: setSourceFile
    // replaces the whole layout.
    PrintGrid grid(6, 4);
    grid.mergeBlock(1, 1, 2, 2);
    grid.setRowHeights(1, 1, 40);
    ASSERT_TRUE(grid.setSourceFile(path));
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.columnCount(), 6);
    EXPECT_TRUE(grid.merges().isEmpty());
    EXPECT_EQ(grid.rowHeight(1), PrintGrid::kDefaultRowHeight);
    EXPECT_EQ(grid.columnHeading(2), QStringLiteral("用户名称"));
    EXPECT_EQ(grid.columnWithHeading(QStringLiteral("欠费金额")), 4);
    // 0 can stand for "no such column" because columns count from 1.
    EXPECT_EQ(grid.columnWithHeading(QStringLiteral("没有")), 0);
    EXPECT_EQ(grid.cellText(2, 2), QStringLiteral("李四"));
    EXPECT_EQ(grid.cellText(2, 4), QStringLiteral("20.5"));
    EXPECT_EQ(grid.cellText(1, 5), QStringLiteral("2009年3月10日"));
    // The third subscriber has no date. writeList leaves that field out of the record, and the
    // grid shows the unset date as this text.
    EXPECT_EQ(grid.cellText(3, 5), QStringLiteral("100年1月1日"));
    EXPECT_EQ(grid.cellText(1, 6), QStringLiteral("13912345678"));

    // The three records are rows 1 to 3, so the appended row is row 4. Texts set by hand go both
    // there and over a record's own value.
    grid.appendRow();
    grid.setCellText(4, 2, QStringLiteral("合  计"));
    grid.setCellText(1, 2, QStringLiteral("改"));
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.cellText(4, 2), QStringLiteral("合  计"));
    EXPECT_EQ(grid.cellText(1, 2), QStringLiteral("改"));
    EXPECT_EQ(grid.cellText(4, 1), QString());
}

// A column read in one pass gives exactly what the cells give one by one: the
// file's values, the texts written over them and the rows appended after them.
TEST_F(PrintGridFile, AColumnInOnePassReadsAsItsCells)
{
    writeList(path, threeSubscribers());
    PrintGrid grid(1, 1);
    ASSERT_TRUE(grid.setSourceFile(path));
    grid.appendRow();
    // One text in the appended row and one over a record, so that the pass has all three sources
    // to mix.
    grid.setCellText(4, 4, QStringLiteral("7.5"));
    grid.setCellText(2, 4, QStringLiteral("1"));
    // The ranges are the whole grid, the middle, one running past the end and one starting before
    // row 1.
    for (int column = 1; column <= grid.columnCount(); ++column)
        for (const auto &[first, last] : {std::pair{1, 4}, std::pair{2, 3}, std::pair{3, 9}, std::pair{-1, 1}}) {
            QStringList expected, read;
            // Builds the expected texts with the range cut to the grid: 3..9 leaves rows 3 and 4,
            // and -1..1 leaves row 1.
            for (int row = std::max(first, 1); row <= std::min(last, grid.rowCount()); ++row)
                expected << grid.cellText(row, column);
            grid.forEachCellText(column, first, last, [&read](const QString &text) { read << text; });
            EXPECT_EQ(read, expected) << column << " " << first << ".." << last;
        }
    // The callback gets texts only; a failed read is reported through readStatus.
    EXPECT_TRUE(grid.readStatus().isOk());
}

// Household columns follow the fields, each row's texts those of its household;
// they read like any column, the total row comes after them, and a new source drops them.
TEST_F(PrintGridFile, HouseholdColumnsFollowTheFieldsByEachRowsHousehold)
{
    writeList(path, threeSubscribers());
    PrintGrid grid(0, 0);
    ASSERT_TRUE(grid.setSourceFile(path));
    // Has to come after setSourceFile, which drops household columns. The six fields keep their
    // numbers, so these become columns 7 and 8.
    grid.addHouseholdColumns(feeColumnsFor(path, threeFeeTexts()));
    EXPECT_EQ(grid.columnCount(), 8);
    EXPECT_EQ(grid.columnHeading(7), QStringLiteral("收费类别"));
    EXPECT_EQ(grid.columnWithHeading(QStringLiteral("月应收")), 8);
    EXPECT_EQ(grid.cellText(1, 2), QStringLiteral("张三"));
    EXPECT_EQ(grid.cellText(1, 7), QStringLiteral("城镇"));
    EXPECT_EQ(grid.cellText(3, 8), QStringLiteral("0"));
    QStringList dues;
    grid.forEachCellText(8, 1, 3, [&dues](const QString &text) { dues << text; });
    EXPECT_EQ(dues, (QStringList{"25", "20", "0"}));

    grid.appendRow();
    // An appended row belongs to no household, so its fee cells stay empty until a text is set.
    EXPECT_EQ(grid.cellText(4, 8), QString());
    grid.setCellText(4, 8, QStringLiteral("45"));
    grid.setCellText(2, 7, QStringLiteral("改"));
    EXPECT_EQ(grid.cellText(4, 8), QStringLiteral("45"));
    EXPECT_EQ(grid.cellText(2, 7), QStringLiteral("改"));

    // Naming the same file again counts as a new source too: back to the six fields.
    ASSERT_TRUE(grid.setSourceFile(path));
    EXPECT_EQ(grid.columnCount(), 6);
    EXPECT_EQ(grid.columnWithHeading(QStringLiteral("收费类别")), 0);
}

TEST_F(PrintGridFile, EmptyNameReleasesTheFileSoItCanBeDeleted)
{
    writeList(path, threeSubscribers());
    PrintGrid grid(0, 0);
    ASSERT_TRUE(grid.setSourceFile(path));
    grid.appendRow();
    ASSERT_TRUE(grid.setSourceFile({}));
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.columnCount(), 0);
    EXPECT_TRUE(grid.sourceFile().isEmpty());
    // Works only if the grid no longer holds the file, since Windows does not delete a file that
    // is open.
    EXPECT_TRUE(RecordDb::removeFiles(path));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PrintGridFile, UnreadableFileIsAnErrorAndAnEmptyGrid)
{
    PrintGrid grid(0, 0);
    EXPECT_FALSE(grid.setSourceFile(path)); // missing
    // The second failure is a file that exists but holds no records: it is refused as well, and
    // the grid stays empty.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    EXPECT_FALSE(grid.setSourceFile(path));
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.cellText(1, 1), QString());
}

} // namespace
