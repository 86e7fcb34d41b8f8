// The record database: finding records by the values of their fields, through an
// index.
#include "storage/recorddb.h"

#include "storage/recordsql.h"

#include <algorithm>

namespace vendrel {

namespace {

bool isEmptyText(const QVariant &stored)
{
    // Only a byte array counts, so a number 0 is not taken for empty; a null value gives false
    // here and the caller tests for it separately.
    return stored.typeId() == QMetaType::QByteArray && stored.toByteArray().isEmpty();
}

} // namespace

// An index is not a change of the records: the change counter stays, so caches
// built from the file stay current.
Status RecordDb::indexField(int k)
{
    const QByteArray column = stored::column(k);
    return writeStep(false, [&] {
        return run("CREATE INDEX IF NOT EXISTS main.records_" + column + " ON records(" + column + ")", {});
    }, Counting::NoChange);
}

int RecordDb::positionOfId(qint64 id) const
{
    // Ids grow in file order.
    const auto it = std::lower_bound(m_rowids.begin(), m_rowids.end(), id);
    // With ids 3, 7, 9, id 7 gives position 2; id 8 lands on 9, does not match and gives 0, which
    // is no valid position.
    return it != m_rowids.end() && *it == id ? int(it - m_rowids.begin()) + 1 : 0;
}

Result<std::vector<int>> RecordDb::findEqual(const FieldValues &equal)
{
    if (equal.empty())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("没有给出查找的字段"));
    QByteArray where;
    std::vector<QVariant> args;
    for (const auto &[k, value] : equal) {
        Result<QVariant> storedValue = toStored(k, value);
        if (!storedValue)
            return storedValue.status();
        if (m_fields[k - 1].type == FieldType::Memo)
            return Status::error(StatusCode::RefusedInput, QStringLiteral("备注字段不能用于查找"));
        const QByteArray column = stored::column(k);
        if (!where.isEmpty())
            where += " AND ";
        // An empty value binds nothing, so args stays in step with the question marks: an empty
        // first field and 5 in the second leave one mark, bound to 5.
        if (storedValue->isNull() || isEmptyText(*storedValue)) {
            where += "(" + column + " IS NULL OR " + column + " = x'')";
        } else {
            where += column + " = ?";
            args.push_back(*storedValue);
        }
    }
    // Comes after every value has been accepted, so a refused look-up makes no index.
    if (Status s = indexField(equal.front().first); !s)
        return s;

    // Ids ascend with position, so this order yields the ascending positions that
    // copyPositionsTo() and sortPositionsTo() expect.
    Statement *st = statement("SELECT id FROM main.records WHERE " + where + " ORDER BY id");
    if (!st)
        return readError();
    sqlite3_stmt *s = st->reset();
    for (size_t i = 0; i < args.size(); ++i)
        stored::bind(s, int(i) + 1, args[i]);
    std::vector<int> positions;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const int pos = positionOfId(sqlite3_column_int64(s, 0));
        // The file holds an id that m_rowids lacks, so no position can be given and the whole
        // look-up fails.
        if (pos == 0) {
            sqlite3_reset(s);
            return damaged(m_path);
        }
        positions.push_back(pos);
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return readError();
    return positions;
}

} // namespace vendrel
