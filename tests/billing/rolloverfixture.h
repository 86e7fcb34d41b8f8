#pragma once
// The subscriber fixture with what the billing tests add: households given by their
// fields, a write made to fail behind the program's back, and a fresh look at the
// files after a run.

#include "storage/subscriber.h"
#include "subscribers/subscriberfixture.h"
#include "support/rawsql.h"
#include "support/refusedwrites.h"

#include <QFile>
#include <memory>
#include <utility>

namespace vendrel::test {

class RolloverFixture : public SubscriberFixture {
public:
    // Adds a household with these fields (a name is given when none is) and returns its record number.
    int addHousehold(FieldValues values)
    {
        if (std::none_of(values.begin(), values.end(), [](const auto &v) { return v.first == sub::Name; }))
            values.emplace_back(sub::Name, QStringLiteral("户%1").arg(db().recordCount() + 1));
        return addRecord(values);
    }

    // Every record, read through a fresh handle: what a crash or a restart would find.
    std::vector<SubscriberRecord> recordsOnDisk()
    {
        const RunSettings settings = office->settings();
        office.reset();
        std::vector<SubscriberRecord> records;
        Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(file(files::kSubscribers), ShareMode::Exclusive);
        EXPECT_TRUE(opened.isOk()) << opened.message().toStdString();
        if (!opened)
            return records;
        for ((*opened)->first(); !(*opened)->atEnd(); (*opened)->skip())
            records.push_back(*readSubscriber(**opened));
        office = std::make_unique<Office>(std::move(*opened), settings);
        return records;
    }

    // Runs sql on the subscriber file with the office's database closed, as
    // another program (or damage) would change it.
    void storeBehindTheProgram(const QByteArray &sql)
    {
        const Status reopened = office->withSubscribersClosed(
            [&](const QString &mainPath) {
                runSql(mainPath, sql.constData());
                resealRecords(mainPath); // as a program that knows the format would write it
            },
            [](const QString &mainPath) { return RecordDb::open(mainPath, ShareMode::Exclusive); });
        ASSERT_TRUE(reopened.isOk()) << reopened.message().toStdString();
    }

    // Both files of the subscriber pair, byte for byte.
    std::pair<QByteArray, QByteArray> pairBytes() const
    {
        const auto bytes = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        return {bytes(file(files::kSubscribers)), bytes(file(files::kSubscribersMemo))};
    }

    // From now on the file refuses every change of record recNo, as a full disk would.
    void failWritesTo(int recNo)
    {
        const RunSettings settings = office->settings();
        office.reset();
        refusedWrites = std::make_unique<RefusedWrites>(file(files::kSubscribers), recNo);
        Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(file(files::kSubscribers), ShareMode::Exclusive);
        ASSERT_TRUE(opened.isOk()) << opened.message().toStdString();
        office = std::make_unique<Office>(std::move(*opened), settings);
    }

private:
    std::unique_ptr<RefusedWrites> refusedWrites;
};

} // namespace vendrel::test
