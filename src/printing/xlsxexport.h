#pragma once
// The list as an .xlsx workbook (Office Open XML): one sheet, the field names as
// its first row, numbers as numbers and every other value as text. The sheet is
// compressed as it is written, row by row, so a list of a million households never
// has to be held whole, and spreadsheet programs open it at that size, which they
// cannot do with the HTML workbook.

#include "common/progress.h"
#include "common/result.h"

class QIODevice;

namespace vendrel {

class RecordDb;
struct HouseholdColumns;

// The most rows a sheet holds, the field names' row included.
inline constexpr int kXlsxMaxRows = 1048576;

// Writes the workbook for every record of list, in file order, to out (which must
// allow seeking: a zip's entries are finished in place). The read error when a
// record cannot be read, an I/O error when out refuses a write (a full disk),
// RefusedInput for a list with more rows than a sheet holds. Progress is told after
// each record; a false answer stops the writing. The household columns, where
// given, follow the list's fields.
Status writeXlsx(RecordDb &list, QIODevice &out, const Progress &progress = {},
                 const HouseholdColumns *added = nullptr);

} // namespace vendrel
