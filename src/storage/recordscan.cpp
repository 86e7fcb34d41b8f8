// The record database: projected reads, which go through every record reading
// only the fields a caller names, straight from SQLite's row.
#include "storage/recorddb.h"

#include "common/gbk.h"
#include "common/money.h"
#include "common/textconv.h"
#include "storage/recordsql.h"

namespace vendrel {

namespace {

// A date field's stored value in a row; none when the field is no date or holds
// the wrong form or no real date (which value() reports).
std::optional<qint64> dateKey(FieldType type, sqlite3_stmt *stmt, int column)
{
    if (type != FieldType::DateTime)
        return std::nullopt;
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return stored::emptyDateKey();
    case SQLITE_INTEGER:
        if (const qint64 key = sqlite3_column_int64(stmt, column); stored::plausibleDate(key))
            return key;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// An amount field's stored value in a row; none when the field is no amount or
// holds the wrong form or no real amount (which value() reports).
std::optional<double> amount(FieldType type, sqlite3_stmt *stmt, int column)
{
    if (type != FieldType::Float)
        return std::nullopt;
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return 0.0;
    case SQLITE_FLOAT:
    case SQLITE_INTEGER:
        if (const double value = sqlite3_column_double(stmt, column); stored::plausibleAmount(value))
            return value;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// A number field's text in a row, as valueText() gives it, without a QVariant;
// none when the field is no number or holds what value() reports.
std::optional<QByteArray> numberText(FieldType type, sqlite3_stmt *stmt, int column)
{
    const int t = sqlite3_column_type(stmt, column);
    switch (type) {
    case FieldType::Int32:
    case FieldType::Int64:
        if (t == SQLITE_NULL)
            return QByteArray("0");
        if (t != SQLITE_INTEGER)
            return std::nullopt;
        return QByteArray::number(type == FieldType::Int32 ? qint64(int(sqlite3_column_int64(stmt, column)))
                                                           : sqlite3_column_int64(stmt, column));
    case FieldType::Float:
        if (const std::optional<double> value = amount(type, stmt, column))
            return moneyText(Money::fromStored(*value)).toLatin1();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

Status RecordDb::scan(const QList<int> &fields, const std::function<bool(const ScanRow &)> &visit) const
{
    if (!m_readStatus)
        return m_readStatus;
    QByteArray sql = "SELECT id";
    for (int k : fields) {
        if (!inRange(k))
            return Status::error(StatusCode::RefusedInput, QStringLiteral("没有第%1个字段").arg(k));
        sql += ", " + stored::column(k);
    }
    // Each record is proved against its check value as it goes by (the last column).
    const int checkColumn = int(fields.size()) + 1;
    Statement *st = statement(sql + ", " + readCheckSql() + ", " + householdSql() + " FROM main.records ORDER BY id");
    if (!st) {
        noteReadError(readError());
        return m_readStatus;
    }
    sqlite3_stmt *s = st->reset();
    ScanRow row(*this, s, fields);
    int rc = SQLITE_DONE;
    bool stopped = false, changed = false;
    while (!stopped && row.m_pos < recordCount() && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        changed = sqlite3_column_int64(s, 0) != m_rowids[row.m_pos];
        if (changed)
            break;
        ++row.m_pos;
        if (sqlite3_column_int(s, checkColumn) != 1) {
            noteReadError(damageAt(row.m_pos));
            break;
        }
        stopped = !visit(row) || !m_readStatus;
    }
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        noteReadError(readError());
    else if (changed || (!stopped && row.m_pos < recordCount()))
        noteReadError(Status::error(StatusCode::NotFound,
                                    QStringLiteral("无法读取 %1: 记录已不存在或已被另一个程序改动").arg(m_path)));
    else if (m_readStatus && row.m_pos == recordCount())
        m_recordsProved = m_checked; // every record read and proved, as the cursor's reading in order does
    return m_readStatus;
}

qint64 RecordDb::ScanRow::household() const
{
    // After the fields and the check column.
    return sqlite3_column_int64(m_stmt, int(m_fields.size()) + 2);
}

QVariant RecordDb::ScanRow::value(int i) const
{
    return m_db.valueOf(m_fields[i], stored::read(m_stmt, column(i)), m_pos);
}

QString RecordDb::ScanRow::text(int i) const
{
    // The common case without a QVariant: a text field holding its GBK bytes.
    if (m_db.m_fields[m_fields[i] - 1].type == FieldType::Text) {
        switch (sqlite3_column_type(m_stmt, column(i))) {
        case SQLITE_NULL:
            return QString();
        case SQLITE_BLOB: {
            const char *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column(i)));
            return gbk::decode(QByteArray::fromRawData(data, sqlite3_column_bytes(m_stmt, column(i))));
        }
        default:
            break; // the wrong form: value() reports it
        }
    }
    return valueText(value(i));
}

double RecordDb::ScanRow::number(int i) const
{
    const FieldType type = m_db.m_fields[m_fields[i] - 1].type;
    if (const std::optional<double> held = amount(type, m_stmt, column(i)))
        return *held;
    const int t = sqlite3_column_type(m_stmt, column(i));
    if (type == FieldType::Int64 && t == SQLITE_INTEGER)
        return sqlite3_column_double(m_stmt, column(i));
    if (t == SQLITE_NULL && (type == FieldType::Int64 || type == FieldType::Int32))
        return 0;
    return value(i).toDouble();
}

QDateTime RecordDb::ScanRow::date(int i) const
{
    if (const std::optional<qint64> key = dateKey(m_db.m_fields[m_fields[i] - 1].type, m_stmt, column(i)))
        return m_db.dateOf(*key);
    const QVariant v = value(i);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : emptyDate();
}

QByteArray RecordDb::ScanRow::bytes(int i) const
{
    const QVariant v = value(i);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : gbk::encodeLossy(v.toString());
}

QByteArray RecordDb::ScanRow::gbkText(int i) const
{
    // Formatted once per date: the same few dates recur in every record.
    if (const std::optional<qint64> key = dateKey(m_db.m_fields[m_fields[i] - 1].type, m_stmt, column(i)))
        return m_db.dateGbkText(*key);
    if (std::optional<QByteArray> number = numberText(m_db.m_fields[m_fields[i] - 1].type, m_stmt, column(i)))
        return *number;
    if (m_db.m_fields[m_fields[i] - 1].type == FieldType::Text) {
        switch (sqlite3_column_type(m_stmt, column(i))) {
        case SQLITE_NULL:
            return QByteArray();
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column(i))),
                              sqlite3_column_bytes(m_stmt, column(i)));
        default:
            break; // the wrong form: value() reports it
        }
    }
    return gbk::encodeLossy(text(i));
}

} // namespace vendrel
