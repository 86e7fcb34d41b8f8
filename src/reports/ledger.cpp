#include "reports/ledger.h"

#include "reports/classledger.h"

#include "common/gbk.h"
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

// List numbers count from 1 and also choose the file name, while the array of positions counts
// from 0, hence the n - 1 wherever it is indexed.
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
    // A number outside 1 to 4 gives no fields.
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
                               const QDateTime &now, ClassTally *classes)
{
    // The office holds its database exclusively and this thread writes nothing in
    // between, so the lists are written from the same records the totals were read
    // from; outside a transaction SQLite copies them set-wise.
    LedgerTotals totals;
    // Which records each list takes, in file order; the lists are written from the
    // same reads that made the totals.
    std::array<std::vector<int>, kLedgerListCount> listed;
    // The address is read only where a village is asked for, and a remark is
    // decoded only where its GBK bytes hold those of "报停".
    enum Place { Name, Arrears, YearTotal, InstallFee, Remarks, Address };
    QList<int> fields{sub::Name, sub::Arrears, sub::YearTotal, sub::InstallFee, sub::Remarks};
    if (!village.isEmpty())
        fields << sub::Address;
    const QByteArray suspendedMark = gbk::encodeLossy(kSuspendedMark);
    const Status read = subscribers.scan(fields, [&](const RecordDb::ScanRow &row) {
        const int rec = row.recNo();
        if (rec == 1 && row.text(Name).isEmpty())
            return true; // the system record
        if (!village.isEmpty() && !containsText(row.text(Address), village))
            return true;
        const Money arrears = Money::fromStored(row.number(Arrears));
        const Money yearTotal = Money::fromStored(row.number(YearTotal));
        const Money installFee = Money::fromStored(row.number(InstallFee));
        totals.arrears += arrears;
        ++totals.subscribers;
        if (classes)
            classes->add(row.household(), arrears);
        if (!yearTotal.isZero()) {
            totals.collected += yearTotal;
            ++totals.collectedCount;
        }
        if (installFee > Money()) {
            totals.installation += installFee;
            ++totals.installationCount;
        }
        const bool suspended =
            row.gbkText(Remarks).contains(suspendedMark) && containsText(row.text(Remarks), kSuspendedMark);
        if (suspended)
            ++totals.suspended;
        const auto take = [&](int list, bool takes) {
            if (takes)
                listed[list - 1].push_back(rec);
        };
        take(kArrearsList, arrears > Money());
        take(kInstallationList, installFee > Money());
        take(kCollectedList, yearTotal > Money()); // unlike the collected total: positive only
        take(kSuspendedList, suspended);
        return true;
    });
    if (!read)
        return read;

    const QDir dir(programDir);
    for (int n = 1; n <= kLedgerListCount; ++n) {
        const Status written =
            subscribers.copyPositionsTo(dir.filePath(files::ledgerList(n)), now, listed[n - 1], ledgerListFields(n));
        if (!written)
            return written;
    }
    return totals;
}

} // namespace vendrel
