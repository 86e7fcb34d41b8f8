#pragma once
// The journal at the size of years of work: 1,000,000 entries over 500 days,
// 2,000 payments a day, taken by four methods in turn on the days around the one
// measured. journal_day is the day's closing report of one day;
// journal_household one household's entries.

#include "measurement.h"
#include "officegenerator.h"

#include "storage/journal.h"
#include "storage/recorddb.h"

#include <memory>

namespace vendrel::bench {

class JournalBench {
public:
    JournalBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    void fillJournal();
    void appendBlock(std::vector<JournalEntry> &block);

    const OfficeGenerator &m_office;
    std::unique_ptr<RecordDb> m_subscribers;
};

} // namespace vendrel::bench
