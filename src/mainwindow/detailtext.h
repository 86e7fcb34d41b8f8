#pragma once
// The text of the detail box for one subscriber: eight blocks that line up with
// the caption labels beside the box, separated by three line breaks.

#include <QString>

namespace vendrel {

class RecordDb;

// For the current record of the subscriber database.
QString detailText(const RecordDb &db);

} // namespace vendrel
