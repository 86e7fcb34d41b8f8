#pragma once
// The storage measurements done directly with the sqlite3 C API, on the same
// data in the same table layout: what the record database's own work costs
// is the difference.

#include "officegenerator.h"

#include <vector>

struct sqlite3;

namespace vendrel::bench {

class SqliteBaseline {
public:
    SqliteBaseline(const OfficeGenerator &office, const QString &dir);
    ~SqliteBaseline();
    SqliteBaseline(const SqliteBaseline &) = delete;
    SqliteBaseline &operator=(const SqliteBaseline &) = delete;

    void create();
    void open();
    void scan();
    void modifyAll();
    // The rollover's raw work: every record's arrears and rollover date updated,
    // and one journal entry inserted per record, in one transaction.
    void rolloverWithJournal();
    void copyWhere();
    void sortByAddress();

private:
    QString file(const QString &name) const;

    const OfficeGenerator &m_office;
    QString m_dir;
    sqlite3 *m_db = nullptr;
    std::vector<qint64> m_ids;
};

} // namespace vendrel::bench
