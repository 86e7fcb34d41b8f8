#pragma once
// Columns a list of households can show after its own fields, worked out from each
// record's household (its id, which the list's records carry from the subscriber
// database; never its place in the list). The table, its print and its export show
// them alike.

#include "common/result.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vendrel {

struct HouseholdColumns {
    struct Column {
        QString heading;
        bool numeric = false; // an amount: right-aligned, a number in a spreadsheet
    };
    std::vector<Column> columns;
    // The texts of the columns for one household, in their order.
    std::function<QStringList(qint64 household)> texts;
};

// What a list of households offers the operator: the caption of the choice, and
// the columns, worked out when they are first chosen.
struct HouseholdColumnsOffer {
    QString caption;
    std::function<Result<HouseholdColumns>()> make;
    bool shown = false; // chosen already when the window opens
};

} // namespace vendrel
