// The record database: totals of amount fields computed inside SQLite, for a
// summary of a whole file that need not read every record.
#include "storage/recorddb.h"

#include "storage/recordsql.h"

namespace vendrel {

Result<RecordDb::AmountTotals> RecordDb::amountTotals(int k, const std::vector<int> &amountFields) const
{
    if (k < 1 || k > fieldCount() || m_fields[k - 1].type != FieldType::Text)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("第%1个字段不是文本字段").arg(k));
    QByteArray sql = "SELECT count(*)";
    for (int amount : amountFields) {
        if (amount < 1 || amount > fieldCount() || m_fields[amount - 1].type != FieldType::Float)
            return Status::error(StatusCode::RefusedInput, QStringLiteral("第%1个字段不是金额字段").arg(amount));
        sql += ", " + QByteArray(stored::kFenTotal) + "(" + stored::column(amount) + ")";
    }
    // Nothing is summed from a record that does not match its check value.
    sql += ", sum(NOT (" + readCheckSql() + "))";
    const QByteArray text = stored::column(k);
    sql += " FROM main.records WHERE " + text + " IS NOT NULL AND length(" + text + ") > 0";
    Statement *st = statement(sql);
    if (!st || sqlite3_step(st->reset()) != SQLITE_ROW) {
        const Status error = readError();
        if (st)
            sqlite3_reset(st->stmt);
        return error;
    }
    if (sqlite3_column_int64(st->stmt, int(amountFields.size()) + 1) > 0) {
        sqlite3_reset(st->stmt);
        return damageFound();
    }
    AmountTotals totals;
    totals.records = sqlite3_column_int(st->stmt, 0);
    bool amounts = true;
    for (int i = 0; i < int(amountFields.size()); ++i) {
        amounts = amounts && sqlite3_column_type(st->stmt, i + 1) == SQLITE_INTEGER;
        totals.fen.push_back(sqlite3_column_int64(st->stmt, i + 1));
    }
    sqlite3_reset(st->stmt);
    if (amounts)
        return totals;
    // Never a total short of a value that is no amount: the reads name the record
    // and what is wrong with its value.
    const QList<int> fields(amountFields.begin(), amountFields.end());
    const Status read = scan(fields, [&](const ScanRow &row) {
        for (int i = 0; i < fields.size(); ++i)
            (void)row.number(i);
        return true;
    });
    return read ? damaged() : read;
}

} // namespace vendrel
