#pragma once
// The statement import at the size of a busy month: a WeChat merchant bill of
// 10,000 payments over thirty days (most carrying a user number, some a name
// and address, some nothing to match) against the office, read, matched and
// the matched rows posted in one transaction (statement_10k).

#include "measurement.h"
#include "officegenerator.h"

#include "storage/recorddb.h"

#include <QByteArray>
#include <memory>

namespace vendrel::bench {

class StatementBench {
public:
    StatementBench(const OfficeGenerator &office, const QString &dir);
    std::vector<Measurement> measurements();

private:
    void importStatement();

    const OfficeGenerator &m_office;
    std::unique_ptr<RecordDb> m_subscribers;
    QByteArray m_bill;
};

} // namespace vendrel::bench
