/*
 * A clock that stands still at 9:30 on 5 January 2009 until a test sets another time.
 */
#pragma once
#include "platform/clock.h"

namespace vendrel::test {

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now = QDateTime(QDate(2009, 1, 5), QTime(9, 30))) : m_now(now) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &now) { m_now = now; }

private:
    QDateTime m_now;
};

} // namespace vendrel::test
