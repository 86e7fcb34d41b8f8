/*
 * Sums grid columns as money for a total row or a selection hint, and works out which path a
 * spreadsheet is written to. Both sums share one helper. A file cell that fails to read comes back
 * as empty text and so adds 0, which is why the grid's readStatus() is checked before a sum is
 * used.
 */
#include "printing/ledgertable.h"

#include "billing/journallist.h"
#include "common/money.h"
#include "platform/filesystem.h"
#include "printing/printgrid.h"

#include <QDir>
#include <QFileInfo>

namespace vendrel {

namespace {

// Cells that are not amounts (names, dates) add nothing.
Money sumColumn(const PrintGrid &grid, int column, int firstRow, int lastRow)
{
    Money sum;
    grid.forEachCellText(column, firstRow, lastRow,
                         [&sum](const QString &text) { sum += moneyFromText(text).value_or(Money()); });
    return sum;
}

} // namespace

Status appendTotalRow(PrintGrid &grid)
{
    const int n = grid.rowCount();
    int arrears = grid.columnWithHeading(kArrearsHeading);
    // columnWithHeading() gives 0 for an absent heading, so 0 after both tries means there is
    // nothing to sum.
    if (arrears <= 0)
        arrears = grid.columnWithHeading(kJournalAmountField);
    const Money sum = arrears > 0 ? sumColumn(grid, arrears, 1, n) : Money();
    // Checked before appendRow(), so a failed read leaves the grid unchanged.
    if (Status read = grid.readStatus(); !read)
        return read;
    // setCellText() ignores cells outside the grid, so row n + 1 has to exist before it is filled.
    grid.appendRow();
    if (arrears > 0)
        grid.setCellText(n + 1, arrears, moneyText(sum));
    grid.setCellText(n + 1, 2, kTotalCaption);
    return Status::ok();
}

Result<QString> selectionHint(const PrintGrid &grid, int topRow, int column, int rows, int columns)
{
    // Three rows from row 5 sum rows 5 to 7.
    const QString hint = rows == 1 && columns == 1 ? grid.cellText(topRow, column)
                                                   : moneyText(sumColumn(grid, column, topRow, topRow + rows - 1));
    if (Status read = grid.readStatus(); !read)
        return read;
    return hint;
}

Result<QString> spreadsheetFileFor(const QString &typed, const QString &programDir, const FileSystem &files)
{
    QString path = QDir::fromNativeSeparators(typed.trimmed());
    QString ext = QStringLiteral(".xls");
    if (const QString xlsx = QStringLiteral(".xlsx"); path.endsWith(xlsx, Qt::CaseInsensitive)) {
        ext = xlsx;
        path.chop(xlsx.size());
    }
    // Tested after the ending is cut off, so ".xlsx" alone counts as empty too.
    if (QFileInfo(path).fileName().trimmed().isEmpty())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("电子表格名称不能为空,没有保存"));
    // A typed absolute path stays as it is.
    const QString name = QDir(programDir).absoluteFilePath(path);
    if (files.exists(name + ext))
        return name + QStringLiteral("(2)") + ext;
    return name + ext;
}

} // namespace vendrel
