#pragma once
// Small list files of the kind the lists and reports write, for the printing tests.

#include "printing/householdcolumns.h"
#include "storage/recorddb.h"

#include <QDateTime>
#include <QHash>
#include <gtest/gtest.h>

namespace vendrel::test {

struct ListRow {
    QString number;
    QString name;
    QString address;
    double arrears = 0;
    QDate paidUntil;
    qlonglong phone = 0;
};

// 用户编号, 用户名称, 用户地址, 欠费金额, 收视结止, 联系电话: text, text, text,
// float, date-time, int64, the way the subscriber list is copied.
inline FieldList listFields()
{
    return {{QStringLiteral("用户编号"), FieldType::Text, 20},
            {QStringLiteral("用户名称"), FieldType::Text, 20},
            {QStringLiteral("用户地址"), FieldType::Text, 30},
            {QStringLiteral("欠费金额"), FieldType::Float, 20},
            {QStringLiteral("收视结止"), FieldType::DateTime, 20},
            {QStringLiteral("联系电话"), FieldType::Int64, 20}};
}

inline void writeList(const QString &path, const QList<ListRow> &rows)
{
    ASSERT_TRUE(RecordDb::create(path, listFields(), QDateTime(QDate(2009, 1, 5), QTime(9, 0))));
    auto db = RecordDb::open(path);
    ASSERT_TRUE(db) << db.message().toStdString();
    ASSERT_TRUE((*db)->beginTransaction());
    for (const ListRow &r : rows) {
        const QDateTime paid = r.paidUntil.isValid() ? QDateTime(r.paidUntil, QTime(0, 0)) : QDateTime();
        FieldValues values{{1, r.number}, {2, r.name}, {3, r.address}, {4, r.arrears}, {6, r.phone}};
        if (paid.isValid())
            values.push_back({5, paid});
        ASSERT_TRUE((*db)->add(values));
    }
    ASSERT_TRUE((*db)->commit());
}

// Three subscribers owing 10, 20.5 and 0.
inline QList<ListRow> threeSubscribers()
{
    return {{QStringLiteral("A001"), QStringLiteral("张三"), QStringLiteral("东庄3号"), 10, QDate(2009, 3, 10), 13912345678},
            {QStringLiteral("A002"), QStringLiteral("李四"), QStringLiteral("西庄12号"), 20.5, QDate(2008, 12, 1), 0},
            {QStringLiteral("A003"), QStringLiteral("王五"), QStringLiteral("南庄"), 0, QDate(), 5551234}};
}

// The household ids of a list's records, in file order.
inline std::vector<qint64> householdsOf(const QString &path)
{
    std::vector<qint64> households;
    auto db = RecordDb::open(path);
    EXPECT_TRUE(db) << db.message().toStdString();
    if (db)
        (void)(*db)->scan({1}, [&](const RecordDb::ScanRow &row) {
            households.push_back(row.household());
            return true;
        });
    return households;
}

// Two household columns, 收费类别 (text) and 月应收 (an amount), whose texts are
// looked up by household id only: texts[k] for the household of record k + 1.
inline HouseholdColumns feeColumnsFor(const QString &path, const QList<QStringList> &texts)
{
    QHash<qint64, QStringList> byHousehold;
    const std::vector<qint64> households = householdsOf(path);
    for (size_t k = 0; k < households.size() && k < size_t(texts.size()); ++k)
        byHousehold.insert(households[k], texts[qsizetype(k)]);
    return {{{QStringLiteral("收费类别"), false}, {QStringLiteral("月应收"), true}},
            [byHousehold](qint64 household) { return byHousehold.value(household, {QStringLiteral("?"), QStringLiteral("?")}); }};
}

// The fee columns of threeSubscribers(): 城镇 at 25, 标准 at 20, free.
inline QList<QStringList> threeFeeTexts()
{
    return {{QStringLiteral("城镇"), QStringLiteral("25")},
            {QStringLiteral("标准"), QStringLiteral("20")},
            {QStringLiteral("标准&低保"), QStringLiteral("0")}};
}

} // namespace vendrel::test
