#pragma once
// Builds a realistic fee office in a folder for the benchmark: the village
// registry pz.ini, the settings database and the subscriber database with the
// system record and N subscribers (Chinese names, addresses in registered
// villages, user numbers, dates, amounts, payment logs). The same seed gives the
// same office, record by record, so every measurement can rebuild what it needs.

#include "common/money.h"
#include "common/result.h"
#include "storage/recorddb.h"

#include <QDateTime>
#include <QStringList>
#include <memory>
#include <vector>

namespace vendrel::bench {

class OfficeGenerator {
public:
    static constexpr int kVillages = 200;
    static constexpr Money kMonthlyFee = Money::fromYuan(10);

    OfficeGenerator(int subscribers, const QDateTime &now, quint64 seed = 20090105);

    int subscribers() const { return m_subscribers; }
    const QDateTime &now() const { return m_now; }
    // The registered village names, in registry order; all distinct.
    const QStringList &villages() const { return m_villages; }

    // The subscriber record i (0-based), all 18 fields by number; fields the office
    // never writes are left out.
    FieldValues subscriber(int i) const;
    // Record 1 of the subscriber database: empty name, the billing date (field 13) now.
    FieldValues systemRecord() const;

    // pz.ini: one section per village, key yy = the name.
    Status writeVillages(const QString &dir) const;
    // daik.kvf: the one settings record (unit name, fee, reminder threshold; no passwords yet).
    Status writeSettings(const QString &dir) const;
    // The subscriber database at mainPath: the system record, then every subscriber,
    // and the fee tables (below), in one commit.
    Status writeSubscribers(const QString &mainPath) const;
    // All of the above into dir, under the program's own file names.
    Status writeOffice(const QString &dir) const;

private:
    // Four fee classes (two of main sets, two of second sets), 30 % of the
    // households in them, 10 % with a relief, and one price change a few days
    // after now.
    Status writeFees(RecordDb &db, const std::vector<qint64> &households) const;

    int m_subscribers;
    QDateTime m_now;
    quint64 m_seed;
    QStringList m_villages;
};

// Writes office into dir (made when missing) and opens its subscriber database
// exclusively; stops the benchmark when either fails.
std::unique_ptr<RecordDb> writeAndOpenOffice(const OfficeGenerator &office, const QString &dir);

} // namespace vendrel::bench
