#pragma once
// The office fixture at the reminders' today, with households given by the fields
// the notebook and the start-up reminders read.

#include "subscribers/subscriberfixture.h"

#include <QDateTime>
#include <gtest/gtest.h>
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

class ReminderFixture : public ::testing::Test, public SubscriberFixture {
protected:
    ReminderFixture() : OfficeFixture(officeSettings(), kNow) {}

    // Records 2, 3, ... in order.
    void add(const std::vector<ReminderHousehold> &households)
    {
        for (const ReminderHousehold &h : households) {
            FieldValues values{{sub::Name, h.name}, {sub::UserNumber, h.number}, {sub::Arrears, h.arrears}};
            if (h.reminder.isValid())
                values.emplace_back(sub::ReminderDate, h.reminder);
            addRecord(values);
        }
    }
};

} // namespace vendrel::test
