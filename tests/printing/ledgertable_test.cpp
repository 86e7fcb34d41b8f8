// Ledger table rules: which list is shown, the total row, the selection hint and
// the name a save writes.
#include "printing/ledgertable.h"

#include "platform/filesystem.h"
#include "printing/listfixture.h"
#include "printing/printgrid.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// The member order matters: path is initialised from dir, so dir has to be declared before it. The
// grid starts without rows or columns and gets its content from setSourceFile.
class LedgerTableRules : public ::testing::Test {
protected:
    TempDir dir;
    QString path = dir.file(QStringLiteral("xdqd.kvf"));
    PrintGrid grid{0, 0};
};

// Rows and columns count from 1, with names in column 2 and arrears in column 4. The three arrears
// 10, 20.5 and 0 give 30.5 in the appended row 4.
TEST_F(LedgerTableRules, TotalRowSumsTheArrears)
{
    writeList(path, threeSubscribers());
    ASSERT_TRUE(grid.setSourceFile(path));
    ASSERT_TRUE(appendTotalRow(grid));
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.cellText(4, 2), QStringLiteral("合  计"));
    EXPECT_EQ(grid.cellText(4, 4), QStringLiteral("30.5"));
    EXPECT_EQ(grid.cellText(4, 1), QString());
}

// With no subscribers the total row becomes row 1, and its sum is written as 0 rather than left
// blank.
TEST_F(LedgerTableRules, EmptyListShowsOnlyTheTotalRowWithZero)
{
    writeList(path, {});
    ASSERT_TRUE(grid.setSourceFile(path));
    ASSERT_TRUE(appendTotalRow(grid));
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.cellText(1, 2), QStringLiteral("合  计"));
    EXPECT_EQ(grid.cellText(1, 4), QStringLiteral("0"));
}

// The single float nearest 12.3 is slightly above it, about 12.3000002. Ten of the shown texts add
// up to exactly 123, written without decimals.
TEST_F(LedgerTableRules, AmountsKeepTheirFloatTextsInTheSum)
{
    QList<ListRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.append({QStringLiteral("B%1").arg(i), QStringLiteral("户%1").arg(i), {}, 12.3, {}, 0});
    writeList(path, rows);
    ASSERT_TRUE(grid.setSourceFile(path));
    ASSERT_TRUE(appendTotalRow(grid));
    EXPECT_EQ(grid.cellText(1, 4), QStringLiteral("12.3"));
    EXPECT_EQ(grid.cellText(11, 4), QStringLiteral("123"));
}

// Each cell shows its stored single float; the sums of those texts are exact to the fen.
TEST_F(LedgerTableRules, LargeSumsAreExactToTheFen)
{
    // Each amount as large as a field holds to the fen; their sums are not.
    writeList(path, {{QStringLiteral("C1"), QStringLiteral("甲"), {}, 130000.49, {}, 0},
                     {QStringLiteral("C2"), QStringLiteral("乙"), {}, 129999.5, {}, 0},
                     {QStringLiteral("C3"), QStringLiteral("丙"), {}, 100000.03, {}, 0},
                     {QStringLiteral("C4"), QStringLiteral("丁"), {}, 100000.04, {}, 0}});
    // Near 130000 single floats lie 1/128 apart, fine enough for a fen; from 131072 on the step is
    // 1/64 and near 460000 it is 1/32, both wider than 0.01. A sum kept in a single float would
    // therefore miss these totals.
    ASSERT_TRUE(grid.setSourceFile(path));
    ASSERT_TRUE(appendTotalRow(grid));
    EXPECT_EQ(grid.cellText(1, 4), QStringLiteral("130000.49"));
    EXPECT_EQ(grid.cellText(5, 4), QStringLiteral("460000.06"));
    // The arguments after the grid are top row, column, number of rows and number of columns: here
    // rows 1 and 2 of the arrears, 130000.49 + 129999.5.
    EXPECT_EQ(*selectionHint(grid, 1, 4, 2, 1), QStringLiteral("259999.99"));
    EXPECT_EQ(*selectionHint(grid, 3, 4, 2, 1), QStringLiteral("200000.07"));
}

// This grid is built by hand with three columns and no source file. The 5 in column 3 must not be
// summed, yet appending still succeeds.
TEST_F(LedgerTableRules, ListWithoutArrearsGetsTheCaptionOnly)
{
    PrintGrid fixed(2, 3);
    fixed.setCellText(1, 3, QStringLiteral("5"));
    ASSERT_TRUE(appendTotalRow(fixed));
    ASSERT_EQ(fixed.rowCount(), 3);
    EXPECT_EQ(fixed.cellText(3, 2), QStringLiteral("合  计"));
    EXPECT_EQ(fixed.cellText(3, 3), QString());
}

TEST_F(LedgerTableRules, SelectionHintIsTheColumnSumOrTheOneCellsText)
{
    writeList(path, threeSubscribers());
    ASSERT_TRUE(grid.setSourceFile(path));
    ASSERT_TRUE(appendTotalRow(grid));
    // The total row is an ordinary row to the hint, so a selection reaching into it counts its
    // amount as well. The sum in the last case exceeds 32 bits and must still appear with all its
    // digits.
    const struct {
        int top, column, rows, columns;
        const char *hint;
    } cases[] = {
        {2, 4, 3, 1, "51"},   // rows 2 to 4 of the arrears: 20.5 + 0 + the total 30.5
        {1, 4, 2, 1, "30.5"},
        {1, 2, 1, 1, "张三"}, // one cell: its text
        {4, 2, 1, 1, "合  计"},
        {1, 2, 3, 1, "0"},    // names are no numbers
        {1, 4, 2, 3, "30.5"}, // several columns: the cursor's column
        {1, 6, 3, 1, "13917896912"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(*selectionHint(grid, c.top, c.column, c.rows, c.columns), QString::fromUtf8(c.hint))
            << c.top << "," << c.column;
    }
}

// Asking for a name creates nothing, so the test makes each file itself; the temporary QFile
// closes at the end of its statement and leaves an empty file. With a.xls and a(2).xls both
// present the answer stays a(2).xls, never a third name.
TEST(SpreadsheetName, ExistingFileGetsTheSuffixOnceAndItsTwinIsOverwritten)
{
    TempDir dir;
    LocalFileSystem files;
    const QString a = dir.file(QStringLiteral("a"));
    EXPECT_EQ(*spreadsheetFileFor(a, dir.path(), files), a + QStringLiteral(".xls"));
    QFile(a + QStringLiteral(".xls")).open(QIODevice::WriteOnly);
    EXPECT_EQ(*spreadsheetFileFor(a, dir.path(), files), a + QStringLiteral("(2).xls"));
    QFile(a + QStringLiteral("(2).xls")).open(QIODevice::WriteOnly);
    EXPECT_EQ(*spreadsheetFileFor(a, dir.path(), files), a + QStringLiteral("(2).xls"));
}

TEST(SpreadsheetName, NameEndingInXlsxKeepsItsEndingAndGetsTheSuffixTheSameWay)
{
    TempDir dir;
    LocalFileSystem files;
    QFile(dir.file(QStringLiteral("有.xlsx"))).open(QIODevice::WriteOnly);
    // Only 有.xlsx exists in the folder. The cases also show that surrounding blanks are dropped
    // and that an ending typed in capitals comes back in lower case.
    const struct {
        const char *typed;
        const char *file;
    } cases[] = {
        {"清单.xlsx", "清单.xlsx"},
        {"清单.XLSX", "清单.xlsx"},
        {" 清单.xlsx ", "清单.xlsx"},
        {"有.xlsx", "有(2).xlsx"},
        {"有", "有.xls"},       // the .xls beside it is another file
        {"清单.xls", "清单.xls.xls"}, // any other ending is part of the name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const Result<QString> target = spreadsheetFileFor(QString::fromUtf8(c.typed), dir.path(), files);
        // On a refusal the message takes the place of the path, so a failed comparison prints the
        // reason.
        EXPECT_EQ(target ? *target : target.message(), dir.file(QString::fromUtf8(c.file)));
    }
    // An ending alone leaves no name in front of it, with or without a folder.
    for (const QString &typed : {QStringLiteral(".xlsx"), dir.path() + QStringLiteral("/.xlsx")}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(spreadsheetFileFor(typed, dir.path(), files).code(), StatusCode::RefusedInput);
    }
}

// Blanks alone count as no name, and so does a folder path ending in its separator. The native
// form differs from the plain one only where the platform's separator is not a slash.
TEST(SpreadsheetName, NameWithoutFolderIsInTheProgramDirectoryAndNoNameIsRefused)
{
    TempDir dir;
    LocalFileSystem files;
    EXPECT_EQ(*spreadsheetFileFor(QStringLiteral("清单"), dir.path(), files), dir.file(QStringLiteral("清单.xls")));
    for (const QString &typed : {QString(), QStringLiteral("   "), dir.path() + QStringLiteral("/"),
                                 QDir::toNativeSeparators(dir.path() + QStringLiteral("/"))}) {
        const Result<QString> target = spreadsheetFileFor(typed, dir.path(), files);
        // An ASSERT, so that the code and message are read only from a refused result.
        ASSERT_FALSE(target) << typed.toStdString();
        EXPECT_EQ(target.code(), StatusCode::RefusedInput);
        EXPECT_EQ(target.message(), QStringLiteral("电子表格名称不能为空,没有保存"));
    }
}

} // namespace
