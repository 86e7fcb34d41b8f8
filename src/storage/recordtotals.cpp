// The record database: totals of amount fields computed inside SQLite, for a
// summary of a whole file that need not read every record.
#include "storage/recorddb.h"

#include "common/money.h"
#include "storage/recordsql.h"

namespace vendrel {

Result<RecordDb::AmountTotals> RecordDb::amountTotals(int k, const std::vector<int> &amountFields) const
{
    if (k < 1 || k > fieldCount() || m_fields[k - 1].type != FieldType::Text)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("第%1个字段不是文本字段").arg(k));
    // Only what a read takes as an amount is summed, round() to the fen as
    // Money::fromStored takes it (half away from zero); anything else is counted,
    // so that a total is never short of a value it could not read.
    const QByteArray bound = QByteArray::number(Money::kMaxStorableFen) + ".5";
    QByteArray sql = "SELECT count(*)", misfits = "0";
    for (int amount : amountFields) {
        if (amount < 1 || amount > fieldCount() || m_fields[amount - 1].type != FieldType::Float)
            return Status::error(StatusCode::RefusedInput, QStringLiteral("第%1个字段不是金额字段").arg(amount));
        const QByteArray c = stored::column(amount);
        // Times 100.0: a real, which no stored integer overflows.
        const QByteArray fits = "(typeof(" + c + ") IN ('integer', 'real') AND abs(" + c + " * 100.0) < " + bound + ")";
        sql += ", sum(CASE WHEN " + fits + " THEN CAST(round(" + c + " * 100) AS INTEGER) END)";
        misfits += " + sum(" + c + " IS NOT NULL AND NOT " + fits + ")";
    }
    const QByteArray text = stored::column(k);
    sql += ", " + misfits + " FROM main.records WHERE " + text + " IS NOT NULL AND length(" + text + ") > 0";
    Statement *st = statement(sql);
    if (!st || sqlite3_step(st->reset()) != SQLITE_ROW) {
        const Status error = readError();
        if (st)
            sqlite3_reset(st->stmt);
        return error;
    }
    AmountTotals totals;
    totals.records = sqlite3_column_int(st->stmt, 0);
    for (int i = 0; i < int(amountFields.size()); ++i)
        totals.fen.push_back(sqlite3_column_int64(st->stmt, i + 1));
    const bool misfit = sqlite3_column_int64(st->stmt, int(amountFields.size()) + 1) > 0;
    sqlite3_reset(st->stmt);
    if (!misfit)
        return totals;
    // The reads name the record and what is wrong with its value.
    const QList<int> fields(amountFields.begin(), amountFields.end());
    const Status read = scan(fields, [&](const ScanRow &row) {
        for (int i = 0; i < fields.size(); ++i)
            (void)row.number(i);
        return true;
    });
    return read ? damaged() : read;
}

} // namespace vendrel
