// The open office: never without its database, and the current subscriber kept by
// record number whatever a scan does to the cursor.
#include "session/office.h"

#include "subscribers/subscriberfixture.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace vendrel;

namespace {

TEST(Office, RefusesToOpenWithoutItsDatabase)
{
    EXPECT_THROW(Office(nullptr, RunSettings{}), std::invalid_argument);
}

TEST(Office, TheCurrentSubscriberOutlivesScansOfTheCursor)
{
    test::SubscriberFixture f;
    f.addHouseholds({{QStringLiteral("张三")}, {QStringLiteral("李四")}, {QStringLiteral("张三")}});
    Office &office = *f.office;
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
