#pragma once
// The general ledger for the whole office (ledger) and for one village
// (village_total), each with its four detail lists; and one page of 多户
// collection notices put into a detail box (notices_page).

#include "measurement.h"
#include "officegenerator.h"

#include "storage/recorddb.h"

#include <memory>

namespace vendrel::bench {

class LedgerBench {
public:
    // Writes the office into dir and opens its subscriber database (untimed).
    LedgerBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    void ledger(const QString &village);
    void noticesPage();

    const OfficeGenerator &m_office;
    QString m_dir;
    std::unique_ptr<RecordDb> m_subscribers;
};

} // namespace vendrel::bench
