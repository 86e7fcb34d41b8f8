#pragma once
// Reading a payment statement: the layout is told by its own header lines (the
// WeChat merchant bill, the WeChat app's bill export, Alipay's 业务明细 and
// 账务明细) or by a bank column mapping the operator saved whose columns the file
// has. Amounts are read as text to whole fen. The file is refused whole when its
// layout is none of these or it is no text of a known encoding; single rows are
// refused with their line (a malformed amount, a date after today, a reference a
// spreadsheet program has rewritten).

#include "common/result.h"
#include "statements/bankmapping.h"
#include "statements/statement.h"
#include "subscribers/sheetfile.h"

#include <QDate>
#include <optional>

namespace vendrel {

// The statement in sheet (as readCsv or readXlsx gave it), read against today;
// banks are tried in the order given.
Result<Statement> readStatement(const Sheet &sheet, const QDate &today, const std::vector<BankMapping> &banks);

// The cells of the statement file at path: .csv in UTF-8 or GBK, .xlsx, or the
// .csv.zip Alipay gives (its detail file, told by its content).
Result<Sheet> readStatementSheet(const FileSystem &fs, const QString &path);

// An amount cell as fen: an optional sign, 元 signs, thousands separators in
// their places, at most two decimals. Anything else is std::nullopt.
std::optional<qint64> statementFen(const QString &cell);

} // namespace vendrel
