#pragma once
// The billing runs over the full office: the monthly rollover a month after the
// office's date, charging nearly every household (rollover), the new-year
// rollover (new_year), each against one raw SQLite transaction updating two fields
// of every record; and suspending one household (suspend).

#include "measurement.h"
#include "officegenerator.h"
#include "sqlitebaseline.h"

#include "storage/recorddb.h"

#include <memory>

namespace vendrel::bench {

class RolloverBench {
public:
    // Writes the office into dir/ours and the baseline's copy into dir/sqlite, and
    // opens both (untimed).
    RolloverBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    void rollover();
    void newYear();
    void suspend();

    const OfficeGenerator &m_office;
    SqliteBaseline m_baseline;
    std::unique_ptr<RecordDb> m_subscribers;
};

} // namespace vendrel::bench
