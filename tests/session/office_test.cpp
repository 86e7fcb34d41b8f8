// The open office: never without its database, and the current subscriber kept by
// record number whatever a scan does to the cursor.
#include "session/office.h"

#include "storage/layouts.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace vendrel;

namespace {

std::unique_ptr<RecordDb> subscribersWith(const test::TempDir &dir, const QStringList &names)
{
    const QString path = dir.file(QStringLiteral("xdgj.kvf"));
    const QDateTime created(QDate(2009, 1, 5), QTime(9, 30));
    EXPECT_TRUE(RecordDb::create(path, subscriberFields(), created).isOk());
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path, ShareMode::Exclusive);
    EXPECT_TRUE(db.isOk());
    EXPECT_TRUE((*db)->add({{sub::Rollover, created}}).isOk());
    for (const QString &name : names)
        EXPECT_TRUE((*db)->add({{sub::Name, name}}).isOk());
    return std::move(*db);
}

TEST(Office, RefusesToOpenWithoutItsDatabase)
{
    EXPECT_THROW(Office(nullptr, RunSettings{}), std::invalid_argument);
}

TEST(Office, TheCurrentSubscriberOutlivesScansOfTheCursor)
{
    test::TempDir dir;
    Office office(subscribersWith(dir, {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("张三")}),
                  RunSettings{Money::fromYuan(30), Money::fromYuan(100), QStringLiteral("城关广电站"), QStringLiteral("管理员")});
    EXPECT_EQ(office.currentRecord(), 2) << "the first subscriber until one is shown";
    EXPECT_EQ(office.settings().unitName, QStringLiteral("城关广电站"));

    office.setCurrentRecord(4);
    RecordDb &scan = office.subscribers();
    for (scan.first(); !scan.atEnd(); scan.skip()) {
    }
    EXPECT_EQ(office.currentRecord(), 4);
    EXPECT_EQ(office.atCurrent().recNo(), 4);
    EXPECT_EQ(office.atCurrent().text(sub::Name), QStringLiteral("张三"));

    // A current record deleted elsewhere leaves the cursor past the end, not on a neighbour.
    ASSERT_TRUE(office.atCurrent().removeCurrent().isOk());
    EXPECT_TRUE(office.atCurrent().atEnd());
}

} // namespace
