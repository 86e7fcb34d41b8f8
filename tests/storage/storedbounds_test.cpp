// Values no office ever has: a date outside 1900 to 2199 (the empty date aside)
// or an amount beyond what a single holds to the fen. Stored behind the
// program's back, each is a read error naming the household and the field,
// however it is read, and nothing is written after it. None is ever written, and
// the bounds themselves are data.
#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/recordsql.h"

#include "support/rawsql.h"
#include "support/tempdir.h"
#include "testdb.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Gives a date's stored form as decimal digits, ready to be spliced into an UPDATE without quotes.
// It goes through the same encoding call for dates in and out of bounds, so only the value is
// wrong, not its form.
QByteArray dateKey(const QDate &date, const QTime &time = QTime(0, 0))
{
    return QByteArray::number(stored::encodeDate(QDateTime(date, time)));
}

// Each test starts on a fresh file with three records: the system record, 张三 in record 2 and 李四 in
// record 3. SetUp's handle closes when it returns; the tests need that, because they open the file
// again, exclusively by default, or change it with raw SQL.
class StoredBounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RecordDb::create(path, subscriberFields(), createdTime()).isOk());
        auto db = openDb(path);
        ASSERT_TRUE(db);
        // It gets no name, which is what the last test relies on.
        ASSERT_TRUE(db->add({{sub::Rollover, createdTime()}}).isOk()); // the system record
        ASSERT_TRUE(db->add({{sub::Name, QStringLiteral("张三")}, {sub::Arrears, 12.5},
                             {sub::PaidUntil, QDateTime(QDate(2009, 1, 5), QTime(0, 0))}})
                        .isOk());
        ASSERT_TRUE(db->add({{sub::Name, QStringLiteral("李四")}, {sub::UserNumber, QStringLiteral("DZ002")}}).isOk());
    }
    // Stores a value into field k of 李四, record 3, behind the program's back.
    void store(int k, const QByteArray &value)
    {
        // The value becomes part of the SQL text, so its spelling picks what is stored: '12.5' in
        // quotes is text, 1e999 overflows to infinity, and NULL clears the field. Id 3 is also
        // position 3 because no record is removed in these tests.
        runSql(path, ("UPDATE records SET " + stored::column(k) + " = " + value + " WHERE id = 3").constData());
        resealRecords(path);
    }

    TempDir dir;
    QString path = dir.file(QStringLiteral("xdgj.kvf"));
};

using Reader = std::function<void(RecordDb &db, int k)>;

// Every way a field is read: by the cursor as a value, a number, a text and a
// date, by a scan in each of its forms, and by the whole-file read.
const std::vector<std::pair<const char *, Reader>> &readers()
{
    // The readers drop what they read and any returned status. The tests look at readStatus()
    // afterwards, where cursor reads, scans and the whole-file read must alike leave their error.
    static const std::vector<std::pair<const char *, Reader>> all{
        {"value", [](RecordDb &db, int k) { db.value(k); }},
        {"number", [](RecordDb &db, int k) { db.number(k); }},
        {"text", [](RecordDb &db, int k) { db.text(k); }},
        {"date", [](RecordDb &db, int k) { db.date(k); }},
        {"scan", [](RecordDb &db, int k) {
             (void)db.scan({k}, [](const RecordDb::ScanRow &row) {
                 // Index 0 is the place in the scanned list {k}, not a field number.
                 row.number(0);
                 row.date(0);
                 row.text(0);
                 row.gbkText(0);
                 return true;
             });
         }},
        {"scan as values", [](RecordDb &db, int k) {
             (void)db.scan({k}, [](const RecordDb::ScanRow &row) {
                 row.value(0);
                 return true;
             });
         }},
        {"every record", [](RecordDb &db, int) { (void)db.readEveryRecord(); }},
    };
    return all;
}

TEST_F(StoredBounds, AValueNoOfficeHasIsAReadErrorNamingTheHouseholdAndTheField)
{
    // The named part is what must follow the household in the message. Several cases give only its
    // beginning, so the check is for containment, not equality.
    const struct {
        const char *what;
        int field;
        QByteArray stored;
        QString named;
    } cases[] = {
        {"paid-until in the year 9", sub::PaidUntil, dateKey(QDate(9, 1, 1)),
         QStringLiteral("“收视结止”是9年1月1日，不在1900年至2199年之间")},
        {"paid-until in the year 54,803,951", sub::PaidUntil, dateKey(QDate(54803951, 3, 1)),
         QStringLiteral("“收视结止”是54803951年3月1日")},
        {"the last moment of 1899", sub::InstallDate, dateKey(QDate(1899, 12, 31), QTime(23, 59, 59, 999)),
         QStringLiteral("“初装日期”是1899年12月31日")},
        {"the first moment of 2200", sub::PaymentDate, dateKey(QDate(2200, 1, 1)), QStringLiteral("“交费日期”是2200年1月1日")},
        {"a moment before any day", sub::Rollover, "-1", QStringLiteral("“转”中存放的不是真实的日期")},
        {"arrears of 1e39", sub::Arrears, "1e39", QStringLiteral("“欠费金额”超出了一项金额最多能存的131072元")},
        {"an installation fee of 90,071,992,547,409.92", sub::InstallFee, "90071992547409.92",
         QStringLiteral("“初装费用”超出了一项金额最多能存的131072元")},
        {"a year total a fen beyond the bound", sub::YearTotal, "131072.01", QStringLiteral("“本年累交”超出了")},
        {"arrears below minus the bound, as an integer", sub::Arrears, "-131073", QStringLiteral("“欠费金额”超出了")},
        {"infinite arrears", sub::Arrears, "1e999", QStringLiteral("“欠费金额”超出了")},
        {"arrears stored as text", sub::Arrears, "'12.5'", QStringLiteral("“欠费金额”中存放的不是数值")},
    };
    for (const auto &c : cases) {
        store(c.field, c.stored);
        // A new handle for each reader proves that this reader finds the bad value by itself; an
        // error left by an earlier reader would satisfy the checks below.
        for (const auto &[how, read] : readers()) {
            SCOPED_TRACE(std::string(c.what) + ", read by " + how);
            auto db = openDb(path);
            ASSERT_TRUE(db);
            // Moving onto the record must still succeed: the error is expected from the read, not
            // from the open or the move.
            ASSERT_TRUE(db->go(3));
            read(*db, c.field);
            const QString message = db->readStatus().message();
            EXPECT_EQ(db->readStatus().code(), StatusCode::Damaged) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("第3条记录（李四，用户编号DZ002）的") + c.named)) << message.toStdString();
            EXPECT_TRUE(message.contains(path)) << message.toStdString();
            const QByteArray before = fileBytes(path);
            // Record 2 holds only values within the bounds, so the refusal comes from the read
            // error this handle has already met, not from the record being changed.
            db->go(2);
            EXPECT_FALSE(db->modify({{sub::Arrears, 1.0}}).isOk()) << "nothing is computed from it";
            EXPECT_EQ(fileBytes(path), before);
        }
        // Clears the field so that the next case has one bad value only. An installation date of
        // 1899 left here would also stop the whole-file read in the payment date case, and the
        // message would name the wrong field.
        store(c.field, "NULL");
    }
}

TEST_F(StoredBounds, TheBoundsThemselvesAndTheEmptyDateAreData)
{
    // Singles lie 1/128 apart just below 131072 (2 to the 17th) and 1/64 apart just above it,
    // which is coarser than a fen. So 130000.49 becomes 130000.4921875 and still reads as
    // 130000.49, while amounts past 131072 can no longer be told apart to the fen.
    const struct {
        int field;
        QVariant written;
        QString read;
    } cases[] = {
        {sub::PaidUntil, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QStringLiteral("1900年1月1日")},
        {sub::PaidUntil, QDateTime(QDate(2199, 12, 31), QTime(23, 59, 59, 999)), QStringLiteral("2199年12月31日")},
        {sub::PaidUntil, emptyDate(), QStringLiteral("100年1月1日")},
        {sub::Arrears, 131072.0, QStringLiteral("131072")},
        {sub::Arrears, -131072.0, QStringLiteral("-131072")},
        {sub::Arrears, 131072.004, QStringLiteral("131072")}, // the single nearest to it is 131072
        {sub::Arrears, 130000.49, QStringLiteral("130000.49")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read.toStdString());
        {
            // The inner scope closes this exclusive handle before the readers open theirs, so they
            // read what reached the file.
            auto db = openDb(path);
            ASSERT_TRUE(db);
            db->go(3);
            ASSERT_TRUE(db->modify({{c.field, c.written}}).isOk());
        }
        for (const auto &[how, read] : readers()) {
            SCOPED_TRACE(how);
            auto db = openDb(path);
            ASSERT_TRUE(db);
            ASSERT_TRUE(db->go(3));
            read(*db, c.field);
            EXPECT_TRUE(db->readStatus().isOk()) << db->readStatus().message().toStdString();
            EXPECT_EQ(db->text(c.field), c.read);
        }
    }
}

TEST_F(StoredBounds, AValueOutsideTheBoundsIsNeverWritten)
{
    // 1e39 has a message of its own because it exceeds the largest single, about 3.4e38; 131072.01
    // fits a single but not the bound.
    const struct {
        int field;
        QVariant value;
        QString named;
    } cases[] = {
        {sub::PaidUntil, QDateTime(QDate(9, 1, 1), QTime(0, 0)), QStringLiteral("“收视结止”的日期9年1月1日不在1900年至2199年之间")},
        {sub::InstallDate, QDateTime(QDate(1899, 12, 31), QTime(23, 59)), QStringLiteral("“初装日期”的日期1899年12月31日")},
        {sub::Rollover, QDateTime(QDate(2200, 1, 1), QTime(0, 0)), QStringLiteral("“转”的日期2200年1月1日")},
        {sub::Arrears, 131072.01, QStringLiteral("“欠费金额”的金额太大，一项金额最多131072元")},
        {sub::YearTotal, -240020.0, QStringLiteral("“本年累交”的金额太大")},
        {sub::Arrears, 1e39, QStringLiteral("“欠费金额”的数值无效或超出范围")},
    };
    auto db = openDb(path);
    ASSERT_TRUE(db);
    const QByteArray before = fileBytes(path);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        // The name is valid, so one bad field is enough to refuse the whole new record.
        const Status added = db->add({{sub::Name, QStringLiteral("王五")}, {c.field, c.value}});
        EXPECT_EQ(added.code(), StatusCode::RefusedInput);
        EXPECT_TRUE(added.message().contains(c.named)) << added.message().toStdString();
        // One handle serves all the cases: a refusal must leave it usable for the next add and
        // modify.
        db->go(3);
        EXPECT_FALSE(db->modify({{c.field, c.value}}).isOk());
        EXPECT_TRUE(db->readStatus().isOk()) << "a refused write is no read error";
    }
    EXPECT_EQ(db->recordCount(), 3);
    EXPECT_EQ(fileBytes(path), before);
}

// A record without a name is named by its position alone.
TEST_F(StoredBounds, TheSystemRecordIsNamedByItsPosition)
{
    // c13 has to be the column of sub::Rollover, the field the message below calls “转”.
    runSql(path, ("UPDATE records SET c13 = " + dateKey(QDate(9, 1, 1)) + " WHERE id = 1").constData());
    resealRecords(path);
    auto db = openDb(path);
    ASSERT_TRUE(db);
    const Status read = db->readEveryRecord();
    // “的” follows the position directly, with no brackets for a name or user number.
    EXPECT_TRUE(read.message().contains(QStringLiteral("第1条记录的“转”是9年1月1日"))) << read.message().toStdString();
}

} // namespace
