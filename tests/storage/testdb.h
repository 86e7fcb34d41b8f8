#pragma once
// Small databases for the storage tests.

#include "storage/recorddb.h"

#include <QStringList>
#include <memory>

namespace vendrel::test {

// Field numbers of everyType().
namespace f {
enum : int { Text = 1, Int32, Int64, Float, Date, Bytes, Memo, Count = Memo };
}

inline QDateTime createdTime()
{
    return QDateTime(QDate(2009, 1, 5), QTime(8, 30, 15, 250));
}

// One field of each type: 名 text of 10 bytes, i int32, l int64, f float, d date,
// b bytes, m memo.
FieldList everyType();

// Creates the pair and opens it; nullptr (and a test failure) when either fails.
std::unique_ptr<RecordDb> makeDb(const QString &path, const FieldList &fields = everyType(),
                                 ShareMode mode = ShareMode::Exclusive);
// An everyType() database with n records: 名 "r1".."rn", i = 1..n, memo "m1".."mn".
std::unique_ptr<RecordDb> numberedDb(const QString &path, int n);
std::unique_ptr<RecordDb> openDb(const QString &path, ShareMode mode = ShareMode::Exclusive);

// The text of field k of every record in file order; the cursor ends past the end.
QStringList columnTexts(RecordDb &db, int k);

QByteArray fileBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);

} // namespace vendrel::test
