/*
 * Fills the browsing lists in a single scan of the subscriber database, and finds a record's place
 * in them by binary search.
 */
#include "subscribers/subscriberlist.h"

#include "storage/layouts.h"
#include "storage/recorddb.h"

#include <algorithm>

namespace vendrel {

// The search needs records in ascending order, which holds as long as they are appended in record
// order.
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
    QList<int> fields{sub::Name, sub::UserNumber};
    if (withAddresses)
        fields << sub::Address;
    const Status read = db.scan(fields, [&](const RecordDb::ScanRow &row) {
        const int record = row.recNo();
        const QString name = row.text(0);
        // Added before the test below, so the tree's entries include a nameless first record that
        // the lists leave out. Index 2 is Address, the third field asked for.
        if (withAddresses)
            list.addresses.push_back({record, name, row.text(2)});
        if (record == 1 && name.isEmpty())
            return true;
        list.records.push_back(record);
        list.names.push_back(name);
        list.numbers.push_back(row.text(1));
        return true;
    });
    // Done before the status is looked at, so the position is the same after a failed scan.
    db.go(count + 1);
    if (!read)
        return read;
    return list;
}

} // namespace vendrel
