// The unmatched rows kept for later: kept once each, read back as they were,
// dropped once booked; a file that is not of their form is refused.
#include "statements/keptrows.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// Keeps rows in a file in a temporary directory, loads them again and compares. The helper fixes
// the line, time and payer, so that two rows differ just in method, reference, amount and remark.
// The second test puts a foreign CSV in the same place and expects both loading and keeping to
// report it and leave its bytes alone.
KeptRow kept(const QString &method, const QString &reference, qint64 fen, const QString &remark)
{
    return {method, {.line = 7, .time = QDateTime(QDate(2027, 1, 4), QTime(8, 12, 33)), .amount = Money::fromFen(fen),
                     .reference = reference, .payer = QStringLiteral("阿明"), .remark = remark}};
}

} // namespace

TEST(KeptRows, AreKeptOnceReadBackAndDroppedWhenBooked)
{
    test::TempDir dir;
    LocalFileSystem fs;
    const QString path = dir.file(kKeptRowsFile);
    // The comma and the double quotes in the remark would split or cut the field on reading if
    // they were written without escaping.
    const KeptRow a = kept(kMethodWechat, QStringLiteral("4200000001"), 3050, QStringLiteral("东庄, \"一组\""));
    const KeptRow b = kept(kMethodBank, QStringLiteral("B7"), 12000, QStringLiteral("全年"));
    ASSERT_TRUE(keepRows(fs, path, {a, b}).isOk());
    ASSERT_TRUE(keepRows(fs, path, {a}).isOk()); // kept already

    Result<std::vector<KeptRow>> read = loadKeptRows(fs, path);
    ASSERT_TRUE(read.isOk()) << read.message().toStdString();
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].method, kMethodWechat);
    EXPECT_EQ((*read)[0].row.remark, a.row.remark);
    EXPECT_EQ((*read)[0].row.amount.fen(), 3050);
    EXPECT_EQ((*read)[0].row.time, a.row.time);
    // The file mixes the methods; keptStatement picks out one, here the single row of b.
    EXPECT_EQ(keptStatement(*read, kMethodBank).payments.size(), 1u);

    // A booked payment is named by method and reference together.
    ASSERT_TRUE(forgetBookedRows(fs, path, {{kMethodWechat, QStringLiteral("4200000001")}}).isOk());
    read = loadKeptRows(fs, path);
    ASSERT_TRUE(read.isOk());
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0].row.reference, QStringLiteral("B7"));
}

TEST(KeptRows, AFileOfAnotherFormIsRefused)
{
    test::TempDir dir;
    LocalFileSystem fs;
    const QString path = dir.file(kKeptRowsFile);
    ASSERT_TRUE(fs.writeAll(path, QByteArray("name,address\r\nx,y\r\n")));
    EXPECT_EQ(loadKeptRows(fs, path).code(), StatusCode::Damaged);
    // Even with no row to add, the existing file is checked.
    EXPECT_EQ(keepRows(fs, path, {}).code(), StatusCode::Damaged); // never written over
    EXPECT_EQ(fs.readAll(path), QByteArray("name,address\r\nx,y\r\n"));
}
