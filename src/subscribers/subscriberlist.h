#pragma once
// What the browsing display reads from the subscriber database in one pass: the
// items of the name and number lists, and the addresses the village tree needs.

#include "common/result.h"
#include "subscribers/villagetree.h"

#include <QStringList>
#include <vector>

namespace vendrel {

class RecordDb;

struct SubscriberList {
    // Item k of both lists: record records[k], named names[k], numbered numbers[k].
    std::vector<int> records;
    QStringList names;
    QStringList numbers;
    // Every record from the first, for the tree (filled only when asked for).
    std::vector<AddressEntry> addresses;

    int size() const { return int(records.size()); }
    // The list item showing record, or -1.
    int itemOf(int record) const;
};

// The lists hold every record from the first, leaving out the first one when its name
// is empty (the system record). The database is left past its last record. A record
// that cannot be read gives the read error, never lists with blanks in them.
Result<SubscriberList> readSubscriberList(RecordDb &db, bool withAddresses);

} // namespace vendrel
