#include "reports/ledger.h"

#include "common/textconv.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"

#include <QDir>
#include <array>
#include <cmath>
#include <vector>

namespace vendrel {

namespace {

constexpr int kArrearsList = 1;
constexpr int kInstallationList = 2;
constexpr int kCollectedList = 3;
constexpr int kSuspendedList = 4;

// Amounts are stored as single floats, so 0.0000001 reads back a hair above 1e-7;
// in that precision it is the tolerance itself and counts as not set.
const double kStoredTolerance = double(float(1e-7));

bool isAbove(double stored)
{
    return stored > kStoredTolerance;
}


} // namespace

QStringList ledgerListFields(int n)
{
    switch (n) {
    case kArrearsList:
    case kCollectedList:
        return subscriberFieldNames({sub::Name, sub::UserNumber, sub::YearTotal, sub::Arrears, sub::Phone,
                                     sub::Address});
    case kInstallationList:
        return subscriberFieldNames({sub::Name, sub::UserNumber, sub::YearTotal, sub::Arrears, sub::InstallFee,
                                     sub::Phone, sub::Address});
    case kSuspendedList:
        return subscriberFieldNames({sub::Name, sub::UserNumber, sub::YearTotal, sub::Arrears, sub::Phone,
                                     sub::Address, sub::Remarks});
    }
    return {};
}

QString ledgerText(const LedgerTotals &t, bool village)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = crlf;
    text += village ? QStringLiteral("本村用户总欠收视费合计: ") : QStringLiteral("用户总欠收视费合计: ");
    text += sumText(t.arrears);
    text += village ? QStringLiteral(" 元     本村全部用户共:") : QStringLiteral(" 元     全部用户共:");
    text += QString::number(t.subscribers);
    text += QStringLiteral("户") + crlf + crlf + QStringLiteral("初装费合计: ");
    text += sumText(t.installation);
    text += QStringLiteral(" 元     共:");
    text += QString::number(t.installationCount);
    text += QStringLiteral("户") + crlf + crlf + QStringLiteral("本年累计收回收视费:");
    text += sumText(t.collected);
    text += QStringLiteral("元      共");
    text += QString::number(t.collectedCount);
    text += QStringLiteral("户") + crlf + crlf + crlf + QStringLiteral("目前共有:");
    text += QString::number(t.suspended);
    text += QStringLiteral("户报停");
    return text;
}

Result<LedgerTotals> runLedger(RecordDb &subscribers, const QString &village, const QString &programDir,
                               const QDateTime &now)
{
    // One transaction holds the database still from the first read to the last list
    // written. Nothing is written to it: leaving the scope rolls back.
    RecordDb::Transaction snapshot(subscribers);
    if (!snapshot.status())
        return snapshot.status();

    const int saved = subscribers.recNo();
    LedgerTotals totals;
    // Which records each list takes, by record number; the lists are written from
    // the same reads that made the totals.
    std::array<std::vector<char>, kLedgerListCount> listed;
    for (std::vector<char> &list : listed)
        list.assign(subscribers.recordCount() + 1, 0);

    subscribers.first();
    if (!subscribers.atEnd() && subscribers.text(sub::Name).isEmpty())
        subscribers.skip(); // the system record
    for (; !subscribers.atEnd(); subscribers.skip()) {
        if (!village.isEmpty() && !containsText(subscribers.text(sub::Address), village))
            continue;
        const int rec = subscribers.recNo();
        const double arrears = subscribers.number(sub::Arrears);
        const double yearTotal = subscribers.number(sub::YearTotal);
        const double installFee = subscribers.number(sub::InstallFee);
        totals.arrears += arrears;
        ++totals.subscribers;
        if (isAbove(std::abs(yearTotal))) {
            totals.collected += yearTotal;
            ++totals.collectedCount;
        }
        if (isAbove(installFee)) {
            totals.installation += installFee;
            ++totals.installationCount;
        }
        const bool suspended = containsText(subscribers.text(sub::Remarks), kSuspendedMark);
        if (suspended)
            ++totals.suspended;
        listed[kArrearsList - 1][rec] = isAbove(arrears);
        listed[kInstallationList - 1][rec] = isAbove(installFee);
        listed[kCollectedList - 1][rec] = isAbove(yearTotal); // unlike the collected total: positive only
        listed[kSuspendedList - 1][rec] = suspended;
    }
    subscribers.go(saved);
    if (const Status &read = subscribers.readStatus(); !read)
        return read;

    const QDir dir(programDir);
    for (int n = 1; n <= kLedgerListCount; ++n) {
        const std::vector<char> &takes = listed[n - 1];
        const Status written = subscribers.copyTo(
            dir.filePath(files::ledgerList(n)), now, [&takes](const RecordDb &db) { return takes[db.recNo()] != 0; },
            ledgerListFields(n));
        if (!written)
            return written;
    }
    return totals;
}

} // namespace vendrel
