#pragma once
// The record database's measurements on an office of N subscribers: create and
// fill, open, a scan reading every field, a change of two fields of every record
// in one transaction, a copy with a condition and a field list, and the sort by
// address into a new file. Each has its sqlite3 baseline on the same data.

#include "measurement.h"
#include "officegenerator.h"
#include "sqlitebaseline.h"

#include <memory>

namespace vendrel::bench {

class StorageBench {
public:
    // Works in two folders of its own under dir: ours/ and sqlite/.
    StorageBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    void create();
    void open(OpenCheck check);
    void scan();
    void modifyAll();
    void copyWhere();
    void sortByAddress();

    const OfficeGenerator &m_office;
    QString m_ours;
    SqliteBaseline m_baseline;
    std::unique_ptr<RecordDb> m_db;
};

} // namespace vendrel::bench
