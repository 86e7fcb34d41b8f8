/*
 * Checks that amountTotals adds up stored single-precision amounts exactly in fen, counting only
 * records whose text field is not empty, and that it refuses fields of the wrong type. The
 * expected sum is built record by record through Money from what the database reads back.
 */
#include "common/money.h"
#include "storage/testdb.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace vendrel;

TEST(AmountTotals, SumTheStoredSinglesToTheFenOverRecordsWithAText)
{
    test::TempDir dir;
    auto db = test::makeDb(dir.file(QStringLiteral("t.kvf")));
    ASSERT_TRUE(db);
    // Singles that sum to 0.30000001 or 21.599998 as floats; the empty and the
    // never-written text records are left out.
    struct Row {
        QString text;
        double amount;
    };
    const std::vector<Row> rows{{QStringLiteral("甲"), 0.1}, {QStringLiteral("乙"), 0.2}, {QStringLiteral("丙"), 7.2},
                                {QStringLiteral("丁"), 7.2}, {QStringLiteral("戊"), 7.2}, {QString(), 1000},
                                {QStringLiteral("己"), -0.05}, {QStringLiteral("庚"), 131072}};
    // Summed from the value read back after each add, which leaves the new record current, so it
    // starts from the same stored singles.
    Money expected;
    for (const Row &r : rows) {
        ASSERT_TRUE(db->add({{test::f::Text, r.text}, {test::f::Float, r.amount}}).isOk());
        if (!r.text.isEmpty())
            expected += Money::fromStored(db->number(test::f::Float));
    }
    ASSERT_TRUE(db->add({}).isOk());

    // Naming the amount field twice must give two equal sums, one for each place in the list.
    const Result<RecordDb::AmountTotals> totals = db->amountTotals(test::f::Text, {test::f::Float, test::f::Float});
    ASSERT_TRUE(totals.isOk()) << totals.message().toStdString();
    // Nine records are added; the one with amount 1000 and no text and the one never written drop
    // out.
    EXPECT_EQ(totals->records, 7);
    EXPECT_EQ(totals->fen, (std::vector<qint64>{expected.fen(), expected.fen()}));
    // In fen: 131072 yuan is 13107200, 0.1 + 0.2 is 30, three times 7.2 is 2160, and -0.05 is -5.
    EXPECT_EQ(expected, Money::fromFen(13107200 + 30 + 2160 - 5));

    // Only a text field counts, and only amounts are summed.
    EXPECT_FALSE(db->amountTotals(test::f::Int32, {test::f::Float}).isOk());
    EXPECT_FALSE(db->amountTotals(test::f::Text, {test::f::Int64}).isOk());
}
