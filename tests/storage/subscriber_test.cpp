// The typed subscriber record: read from the current record, written back as
// field values, and opening the subscriber database.
#include "storage/subscriber.h"

#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/subscriberdb.h"
#include "support/tempdir.h"
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

const QDateTime kNow(QDate(2009, 3, 10), QTime(9, 15, 30));

// Gives every field that is set here a value different from the empty record's, so a field lost or
// swapped on the way through the database shows up in the comparison. The arrears are negative and
// two texts contain line breaks, which must come back unchanged.
SubscriberRecord fullRecord()
{
    SubscriberRecord r;
    r.name = QStringLiteral("张三");
    r.address = QStringLiteral("东庄村三组");
    r.phone = 13812345678;
    r.installFee = Money::fromYuan(250);
    r.installDate = QDateTime(QDate(2008, 5, 1), QTime(0, 0));
    r.paidUntil = QDateTime(QDate(2009, 6, 10), QTime(0, 0));
    r.arrears = Money::fromFen(-1250);
    r.remarks = QStringLiteral("报停");
    r.userNumber = QStringLiteral("0001");
    r.paymentLog = QStringLiteral("\r\n    2009年3月10日该户缴费:30元  经办人:管理员");
    r.yearTotal = Money::fromFen(165225);
    r.rollover = QDateTime(QDate(2009, 3, 1), QTime(0, 0));
    r.reminderDate = QDateTime(QDate(2009, 4, 1), QTime(0, 0));
    r.notebook = QStringLiteral("修机顶盒   2009年3月10日\r\n");
    r.paymentDate = kNow;
    r.handler = QStringLiteral("操作员1");
    return r;
}

// The members depend on their order: path needs dir, and db needs path. Destruction runs the other
// way, so the database is closed before its directory goes.
class SubscriberTest : public ::testing::Test {
protected:
    TempDir dir;
    QString path = dir.file(files::kSubscribers);
    std::unique_ptr<RecordDb> db = makeDb(path, subscriberFields());
};

TEST_F(SubscriberTest, RecordsRoundTripThroughFieldValues)
{
    ASSERT_TRUE(db);
    SubscriberRecord systemRecord;
    systemRecord.rollover = kNow;
    // From nothing set, through a single date, to the full record: unset fields must read back as
    // unset, not as some default.
    const SubscriberRecord cases[] = {SubscriberRecord(), systemRecord, fullRecord()};
    for (const SubscriberRecord &record : cases) {
        // add leaves the new record current, and readSubscriber reads the current record, so no
        // go() is needed in between.
        ASSERT_TRUE(db->add(subscriberValues(record)).isOk());
        const Result<SubscriberRecord> read = readSubscriber(*db);
        ASSERT_TRUE(read.isOk()) << read.message().toStdString();
        EXPECT_EQ(*read, record) << record.name.toStdString();
    }
    // A record never written reads as the empty record.
    ASSERT_TRUE(db->add().isOk());
    EXPECT_EQ(*readSubscriber(*db), SubscriberRecord());
}

TEST_F(SubscriberTest, OnlyChangedFieldsAreWrittenBack)
{
    ASSERT_TRUE(db);
    const SubscriberRecord before = fullRecord();
    ASSERT_TRUE(db->add(subscriberValues(before)).isOk());
    SubscriberRecord after = before;
    // Arrears go from -12.50 to zero and paidUntil from 10 June to 10 September 2009, so a change
    // to an empty amount must be listed like any other.
    after.arrears = Money();
    after.paidUntil = after.paidUntil.addMonths(3);
    after.paymentLog += QStringLiteral("\r\n    又一笔");
    const FieldValues changed = changedSubscriberValues(before, after);
    std::vector<int> fields;
    for (const auto &[k, v] : changed)
        fields.push_back(k);
    // The order is compared too: arrears was edited first here, yet PaidUntil comes before it in
    // the result.
    EXPECT_EQ(fields, (std::vector<int>{sub::PaidUntil, sub::Arrears, sub::PaymentLog}));
    EXPECT_TRUE(changedSubscriberValues(before, before).empty());
    ASSERT_TRUE(db->modify(changed).isOk());
    // modify got only the three changed fields, so equality with the whole of after also shows
    // that the others kept their values.
    EXPECT_EQ(*readSubscriber(*db), after);
}

TEST_F(SubscriberTest, ReadingGivesAnErrorInsteadOfAnEmptyRecord)
{
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->add(subscriberValues(fullRecord())).isOk());
    // The added record is the last one, so one skip leaves no current record.
    db->skip();
    EXPECT_EQ(readSubscriber(*db).code(), StatusCode::NotFound); // past the end

    // makeDb without a field list gives the everyType() layout, whose fields are not those of a
    // subscriber.
    auto other = makeDb(dir.file(QStringLiteral("other.kvf")));
    ASSERT_TRUE(other && other->add().isOk());
    EXPECT_EQ(readSubscriber(*other).code(), StatusCode::Damaged); // not the subscriber layout

    // The handle is exclusive and has to be released before SQLite opens the memo file directly.
    db.reset();
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file(files::kSubscribersMemo).toUtf8().constData(), &raw), SQLITE_OK);
    // Empties the memo table while the records in the main file stay. The pair still opens, so the
    // loss has to surface when the record is read, as an error that names the memo file.
    ASSERT_EQ(sqlite3_exec(raw, "DELETE FROM memo", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    db = openDb(path);
    ASSERT_TRUE(db);
    db->first();
    const Result<SubscriberRecord> read = readSubscriber(*db);
    ASSERT_FALSE(read.isOk());
    EXPECT_TRUE(read.message().contains(files::kSubscribersMemo)) << read.message().toStdString();
}

// The refusal names the damaged file, and says where the backups are and how
// one is put back.
TEST(SubscriberDatabaseRefusal, NamesTheFileAndTheBackups)
{
    TempDir dir;
    const QString path = dir.file(files::kSubscribers);
    const QString memo = dir.file(files::kSubscribersMemo);
    const struct {
        const char *what;
        QString damaged;
        const char *named;
    } cases[] = {
        {"memo truncated", memo, "xdgj.edt"},
        {"main truncated", path, "xdgj.kvf"},
    };
    for (const auto &c : cases) {
        // The second round creates the pair again at the path where the first one damaged it, so
        // it relies on create replacing existing files.
        ASSERT_TRUE(RecordDb::create(path, subscriberFields(), kNow).isOk());
        // Cutting off the last byte is enough: the opening must already report the pair as
        // Damaged.
        writeBytes(c.damaged, fileBytes(c.damaged).chopped(1));
        LocalFileSystem fs;
        const auto db = openSubscriberDatabase(fs, path, kNow);
        ASSERT_FALSE(db.isOk()) << c.what;
        EXPECT_EQ(db.code(), StatusCode::Damaged) << c.what;
        // The message is checked piece by piece, so its wording may change as long as these parts
        // stay in it.
        for (const char *part : {c.named, "2009年1月5日", "随时备份", "“1”至“12”", "关闭本程序", "复制"})
            EXPECT_TRUE(db.message().contains(QString::fromUtf8(part))) << c.what << ": " << part;
    }
}

} // namespace
