/*
 * Scans the database once into parallel vectors, where one index means one subscriber, and maps a
 * record number back to that index. The lookup is a binary search, so it relies on the scan adding
 * record numbers in ascending order.
 */
#include "mainwindow/subscriberlist.h"

#include "storage/layouts.h"
#include "storage/recorddb.h"

#include <algorithm>

namespace vendrel {

int SubscriberList::itemOf(int record) const
{
    const auto it = std::lower_bound(records.begin(), records.end(), record);
    return it != records.end() && *it == record ? int(it - records.begin()) : -1;
}

Result<SubscriberList> readSubscriberList(RecordDb &db, bool withAddresses)
{
    SubscriberList list;
    const int count = db.recordCount();
    list.records.reserve(count);
    list.names.reserve(count);
    list.numbers.reserve(count);
    if (withAddresses)
        list.addresses.reserve(count);
    for (db.first(); !db.atEnd(); db.skip()) {
        const int record = db.recNo();
        const QString name = db.text(sub::Name);
        if (withAddresses)
            list.addresses.push_back({record, name, db.text(sub::Address)});
        // The unnamed system record stays out of the lists, but its address entry was already
        // added above, so addresses can hold one entry more than records.
        if (record == 1 && name.isEmpty())
            continue;
        list.records.push_back(record);
        list.names.push_back(name);
        list.numbers.push_back(db.text(sub::UserNumber));
    }
    // A read error can leave the list incomplete, so it is returned instead of the list.
    if (const Status &read = db.readStatus(); !read)
        return read;
    return list;
}

} // namespace vendrel
