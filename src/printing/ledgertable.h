#pragma once
// Rules of the ledger table window: the total row, the selection hint and the name
// of the spreadsheet file a save writes.

#include "common/result.h"

#include <QString>

namespace vendrel {

class FileSystem;
class PrintGrid;

inline const QString kArrearsHeading = QStringLiteral("欠费金额");
inline const QString kTotalCaption = QStringLiteral("合  计");

// Sums the arrears column (or, in a list without one, the amounts column) over
// the grid's rows (a text that is no number adds 0), then appends the total row:
// "合  计" in column 2 and the sum's decimal text in that column (a list with
// neither gets the caption only). When a
// record cannot be read, no total is appended and the read error is returned.
Status appendTotalRow(PrintGrid &grid);

// The hover hint for a selection of rows rows x columns cells whose top row is
// topRow, with the cursor in column: the text of the cell when one cell is
// selected, else the decimal sum of column over the selected rows; the read error
// when a cell cannot be read.
Result<QString> selectionHint(const PrintGrid &grid, int topRow, int column, int rows, int columns);

// The file a save writes for the name the operator typed (a name without a folder is
// in the program directory): name + ".xls", or name + "(2).xls" when name + ".xls"
// exists already. A name ending in ".xlsx" asks for the .xlsx workbook: it keeps
// that ending, and name + "(2).xlsx" is the same step. A text without a file name
// (empty, or a folder ending in a separator) is refused: it would write
// "<folder>.xls" beside the folder.
Result<QString> spreadsheetFileFor(const QString &typed, const QString &programDir, const FileSystem &files);

} // namespace vendrel
