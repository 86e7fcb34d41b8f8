#pragma once
// Statement payments no household was found for, kept for later: a GBK CSV
// file in the program folder, one row a payment with its method, so that the
// operator can pair them on another day. An export of the unmatched queue is a
// file of the same form.

#include "common/result.h"
#include "platform/filesystem.h"
#include "statements/statement.h"

#include <QByteArray>
#include <set>
#include <utility>
#include <vector>

namespace vendrel {

inline const QString kKeptRowsFile = QStringLiteral("dzdwpp.csv");

struct KeptRow {
    QString method;
    StatementRow row;
};

// The rows as a CSV file's bytes (GBK): 方式, 行号, 交易时间, 金额, 交易单号, 付款方, 附言.
QByteArray keptRowsCsv(const std::vector<KeptRow> &rows);

// The kept rows; a missing file has none, a file that is not of this form is refused.
Result<std::vector<KeptRow>> loadKeptRows(const FileSystem &fs, const QString &path);
// Adds rows to the kept ones (a row kept already, by method and reference, once).
Status keepRows(FileSystem &fs, const QString &path, const std::vector<KeptRow> &rows);
// Drops the kept rows the books now hold.
Status forgetBookedRows(FileSystem &fs, const QString &path, const std::set<std::pair<QString, QString>> &booked);

// The kept rows of one method as a statement to match and post again.
Statement keptStatement(const std::vector<KeptRow> &rows, const QString &method);

} // namespace vendrel
