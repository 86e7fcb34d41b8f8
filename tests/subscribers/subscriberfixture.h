#pragma once
// The office fixture: a program directory with an open subscriber database
// (system record first), an office over it with the run's settings, a fixed clock,
// scripted prompts and a printer of the test's kind (one that must not print unless
// said), and helpers to put subscribers and villages in.

#include "billing/journal.h"
#include "session/office.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"
#include "storage/villageregistry.h"
#include "subscribers/households.h"
#include "support/servicesfixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace vendrel::test {

// The run's settings unless a test gives its own.
inline RunSettings officeSettings(Money monthlyFee = Money::fromYuan(30), const QString &role = QStringLiteral("管理员"))
{
    return {monthlyFee, Money::fromYuan(100), QStringLiteral("城关广电站"), role};
}

template <typename PrinterKind = UnusedPrinter>
class OfficeFixture : public ServicesFixture<PrinterKind> {
public:
    using ServicesFixture<PrinterKind>::clock;
    using ServicesFixture<PrinterKind>::files;
    using ServicesFixture<PrinterKind>::file;
    std::unique_ptr<Office> office;

    explicit OfficeFixture(const RunSettings &settings = officeSettings(), const QDateTime &now = FixedClock().now())
        : ServicesFixture<PrinterKind>(now)
    {
        const QString path = file(files::kSubscribers);
        EXPECT_TRUE(RecordDb::create(path, subscriberFields(), clock.now()).isOk());
        Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(path, ShareMode::Exclusive);
        EXPECT_TRUE(opened.isOk()) << opened.message().toStdString();
        office = std::make_unique<Office>(std::move(*opened), settings);
        EXPECT_TRUE(db().add({{sub::Rollover, clock.now()}}).isOk());
    }

    RecordDb &db() { return office->subscribers(); }
    // The village registry an address is checked against, and who makes a change now.
    QString registry() const { return file(files::kVillages); }
    Actor actor(const QString &role = QStringLiteral("管理员")) const { return {role, clock.now()}; }

    void addHouseholds(const std::vector<Household> &households) { test::addHouseholds(db(), households); }

    // Adds a record with these fields and returns its record number.
    int addRecord(const FieldValues &values)
    {
        EXPECT_TRUE(db().add(values).isOk());
        return db().recordCount();
    }

    void registerVillages(const QStringList &villages) { test::registerVillages(files, registry(), villages); }

    QStringList villages()
    {
        const Result<QStringList> read = readVillages(files, registry());
        EXPECT_TRUE(read.isOk()) << read.message().toStdString();
        return read ? *read : QStringList();
    }

    // Record recNo, typed; the cursor stays on it.
    SubscriberRecord record(int recNo)
    {
        EXPECT_TRUE(db().go(recNo));
        Result<SubscriberRecord> read = readSubscriber(db());
        EXPECT_TRUE(read.isOk()) << read.message().toStdString();
        return read ? *read : SubscriberRecord{};
    }

    // Field k of every record, in record order.
    QStringList column(int k)
    {
        QStringList values;
        const int saved = db().recNo();
        for (db().first(); !db().atEnd(); db().skip())
            values << db().text(k);
        db().go(saved);
        return values;
    }
};

using SubscriberFixture = OfficeFixture<>;

} // namespace vendrel::test
