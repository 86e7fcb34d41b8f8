/*
 * Builds and reads the small databases that the storage tests share. makeDb creates a pair and
 * passes it to openDb, and numberedDb fills such a pair with predictable records. Failures to
 * create, open or add are reported to the running test and come back as nullptr, so callers check
 * the pointer before using it.
 */
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vendrel::test {

FieldList everyType()
{
    // The order must match the enum f, whose numbers count from 1 in this sequence.
    return {{QStringLiteral("名"), FieldType::Text, 10},   {QStringLiteral("i"), FieldType::Int32, 20},
            {QStringLiteral("l"), FieldType::Int64, 20},   {QStringLiteral("f"), FieldType::Float, 20},
            {QStringLiteral("d"), FieldType::DateTime, 20}, {QStringLiteral("b"), FieldType::Bytes, 20},
            {QStringLiteral("m"), FieldType::Memo, 20}};
}

std::unique_ptr<RecordDb> makeDb(const QString &path, const FieldList &fields, ShareMode mode)
{
    if (Status s = RecordDb::create(path, fields, createdTime()); !s) {
        ADD_FAILURE() << "create: " << s.message().toStdString();
        return nullptr;
    }
    return openDb(path, mode);
}

std::unique_ptr<RecordDb> openDb(const QString &path, ShareMode mode)
{
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path, mode);
    if (!db) {
        ADD_FAILURE() << "open: " << db.message().toStdString();
        return nullptr;
    }
    return std::move(*db);
}

std::unique_ptr<RecordDb> numberedDb(const QString &path, int n)
{
    std::unique_ptr<RecordDb> db = makeDb(path);
    // One transaction covers all the adds, so n records cost one commit. A failure to begin or
    // commit returns nullptr without a message of its own.
    if (!db || !db->beginTransaction())
        return nullptr;
    for (int i = 1; i <= n; ++i) {
        const Status s = db->add({{f::Text, QStringLiteral("r%1").arg(i)}, {f::Int32, i}, {f::Memo, QStringLiteral("m%1").arg(i)}});
        if (!s) {
            ADD_FAILURE() << "add: " << s.message().toStdString();
            return nullptr;
        }
    }
    if (!db->commit())
        return nullptr;
    // Callers start on record 1 instead of the record added last.
    db->first();
    return db;
}

QStringList columnTexts(RecordDb &db, int k)
{
    QStringList texts;
    for (db.first(); !db.atEnd(); db.skip())
        texts << db.text(k);
    return texts;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this function only; the calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace vendrel::test
