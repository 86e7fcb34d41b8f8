#pragma once
// A subscriber database in a temporary folder: the system record, then households
// with the fields the notebook and the start-up reminders read.

#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "support/tempdir.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vendrel::test {

struct ReminderHousehold {
    QString name;
    QString number;
    double arrears = 0;
    QDateTime reminder = {}; // invalid: never written
};

inline const QDateTime kNow(QDate(2009, 1, 5), QTime(9, 30));

inline QDateTime daysFromToday(int days)
{
    return QDateTime(kNow.date().addDays(days), QTime(0, 0));
}

class ReminderFixture : public ::testing::Test {
protected:
    void open(const std::vector<ReminderHousehold> &households)
    {
        const QString path = dir.file(files::kSubscribers);
        ASSERT_TRUE(RecordDb::create(path, subscriberFields(), kNow).isOk());
        auto opened = RecordDb::open(path, ShareMode::Exclusive);
        ASSERT_TRUE(opened.isOk()) << opened.message().toStdString();
        db = std::move(*opened);
        ASSERT_TRUE(db->add({{sub::Rollover, kNow}}).isOk());
        for (const ReminderHousehold &h : households) {
            FieldValues values{{sub::Name, h.name}, {sub::UserNumber, h.number}, {sub::Arrears, h.arrears}};
            if (h.reminder.isValid())
                values.emplace_back(sub::ReminderDate, h.reminder);
            ASSERT_TRUE(db->add(values).isOk());
        }
    }

    TempDir dir;
    std::unique_ptr<RecordDb> db;
};

} // namespace vendrel::test
