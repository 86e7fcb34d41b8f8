#pragma once
// The program directory and services of the office fixture, before any database is
// open, and helpers that write and read the settings database the way the start-up
// code expects it.

#include "startup/passwords.h"
#include "startup/programstart.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "support/servicesfixture.h"

#include <QHash>
#include <gtest/gtest.h>

namespace vendrel::test {

struct SettingsValues {
    double fee = 0;
    double threshold = 0;
    QString unitName;
    // Stored field contents; use hashed() for the hashed form.
    QByteArray admin, operator1, operator2;
};

// Hashing is slow by design: each password is hashed once per test program.
inline QByteArray hashed(const QString &password)
{
    static QHash<QString, QByteArray> made;
    if (!made.contains(password))
        made.insert(password, *hashPassword(password));
    return made.value(password);
}

class SettingsFixture : public ::testing::Test, public ServicesFixture<> {
protected:
    // Written as if created at the fixed clock's time minus a day.
    void writeSettings(const SettingsValues &v)
    {
        const QString path = dir.file(files::kSettings);
        ASSERT_TRUE(RecordDb::create(path, settingsFields(), clock.now().addDays(-1)).isOk());
        auto db = RecordDb::open(path, ShareMode::Exclusive);
        ASSERT_TRUE(db.isOk());
        ASSERT_TRUE((*db)->add({{settings::AdminPassword, v.admin},
                                {settings::UnitName, v.unitName},
                                {settings::MonthlyFee, v.fee},
                                {settings::ArrearsThreshold, v.threshold},
                                {settings::Operator1Password, v.operator1},
                                {settings::Operator2Password, v.operator2}})
                        .isOk());
    }

    // A subscriber database created at the given time.
    void writeSubscribers(const QDateTime &created)
    {
        ASSERT_TRUE(RecordDb::create(dir.file(files::kSubscribers), subscriberFields(), created).isOk());
    }

    // The settings field as stored now (read through a fresh handle).
    QVariant stored(int field) const
    {
        auto db = RecordDb::open(dir.file(files::kSettings));
        if (!db)
            return {};
        (*db)->first();
        return (*db)->value(field);
    }

    // Loads the settings database as the start does.
    void load()
    {
        Result<StartSettings> read = loadSettings(dir.file(files::kSettings));
        ASSERT_TRUE(read.isOk()) << read.message().toStdString();
        loaded = std::move(*read);
    }

    StartSettings loaded;
};

} // namespace vendrel::test
