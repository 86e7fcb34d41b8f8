#pragma once
// The payment references the books hold, per method: a statement row whose
// reference is here was booked before and is never posted again.

#include "common/money.h"
#include "common/result.h"

#include <QDateTime>
#include <QHash>
#include <QString>

namespace vendrel {

class RecordDb;

struct Booking {
    qint64 household = 0;
    QString name;
    QDateTime time;
};

class BookedReferences {
public:
    // Every reference booked in db's journal.
    static Result<BookedReferences> of(const RecordDb &db);

    const Booking *find(const QString &method, const QString &reference) const;
    void add(const QString &method, const QString &reference, Booking booking);

private:
    static QString key(const QString &method, const QString &reference) { return method + u'\x1f' + reference; }
    QHash<QString, Booking> m_bookings;
};

// The journal words of a payment of method under reference.
QString referenceDetail(const QString &method, const QString &reference);

} // namespace vendrel
