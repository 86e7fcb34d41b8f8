#include "reports/ledger.h"

#include "common/money.h"
#include "common/textconv.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

#include <QDir>
#include <array>
#include <vector>

namespace vendrel {

namespace {

constexpr int kArrearsList = 1;
constexpr int kInstallationList = 2;
constexpr int kCollectedList = 3;
constexpr int kSuspendedList = 4;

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
    text += moneyText(t.arrears);
    text += village ? QStringLiteral(" 元     本村全部用户共:") : QStringLiteral(" 元     全部用户共:");
    text += QString::number(t.subscribers);
    text += QStringLiteral("户") + crlf + crlf + QStringLiteral("初装费合计: ");
    text += moneyText(t.installation);
    text += QStringLiteral(" 元     共:");
    text += QString::number(t.installationCount);
    text += QStringLiteral("户") + crlf + crlf + QStringLiteral("本年累计收回收视费:");
    text += moneyText(t.collected);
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
        const Money arrears = storedAmount(subscribers, sub::Arrears);
        const Money yearTotal = storedAmount(subscribers, sub::YearTotal);
        const Money installFee = storedAmount(subscribers, sub::InstallFee);
        totals.arrears += arrears;
        ++totals.subscribers;
        if (!yearTotal.isZero()) {
            totals.collected += yearTotal;
            ++totals.collectedCount;
        }
        if (installFee > Money()) {
            totals.installation += installFee;
            ++totals.installationCount;
        }
        const bool suspended = containsText(subscribers.text(sub::Remarks), kSuspendedMark);
        if (suspended)
            ++totals.suspended;
        listed[kArrearsList - 1][rec] = arrears > Money();
        listed[kInstallationList - 1][rec] = installFee > Money();
        listed[kCollectedList - 1][rec] = yearTotal > Money(); // unlike the collected total: positive only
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
