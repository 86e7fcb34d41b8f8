#pragma once
// The fee classes' own line: a class set for 20,000 households at once
// (batch_class), in one transaction with its journal entry.

#include "measurement.h"
#include "officegenerator.h"

#include "storage/recorddb.h"

#include <memory>

namespace vendrel::bench {

class FeeBench {
public:
    // Writes the office into dir and opens its subscriber database (untimed).
    FeeBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    void batchClass();

    const OfficeGenerator &m_office;
    std::unique_ptr<RecordDb> m_subscribers;
};

} // namespace vendrel::bench
