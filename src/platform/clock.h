#pragma once
// Where "now" comes from. Only SystemClock reads the real time; tests fix it.

#include <QDateTime>

namespace vendrel {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace vendrel
