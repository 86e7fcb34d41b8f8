#pragma once
// The subscriber search: part of a name, an address or a remark, Latin letters
// without regard to case. The matches go into the list database xdqd.kvf.

#include "common/result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vendrel {

class RecordDb;

struct SearchCriteria {
    QString name;
    QString address;
    QString remarks;
    bool isEmpty() const { return name.isEmpty() && address.isEmpty() && remarks.isEmpty(); }
};

// The fields of the result list, in order.
QStringList searchListFields();

// Writes the subscribers matching the last filled criterion (in the order name,
// address, remarks: each filled box replaces the result of the one before) into a
// new list at listPath, in database order. No match gives an empty list. Nothing is
// written when every criterion is empty.
Status writeSearchList(RecordDb &subscribers, const QString &listPath, const QDateTime &created,
                       const SearchCriteria &criteria);

} // namespace vendrel
