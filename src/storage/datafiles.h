#pragma once
// Names of the files and folders the program keeps in its program directory.

#include <QString>
#include <QStringList>

namespace vendrel::files {

inline const QString kSubscribers = QStringLiteral("xdgj.kvf");
inline const QString kSubscribersMemo = QStringLiteral("xdgj.edt");
inline const QString kSubscribersAlias = QStringLiteral("xdgj");
inline const QString kSettings = QStringLiteral("daik.kvf");
inline const QString kSettingsMemo = QStringLiteral("daik.edt");
inline const QString kTreeCache = QStringLiteral("sxk");
inline const QString kVillages = QStringLiteral("pz.ini");
inline const QString kPrintLayout = QStringLiteral("peizi.ini");
inline const QString kList = QStringLiteral("xdqd.kvf");
inline const QString kSortScratch = QStringLiteral("tep.kvf");
inline const QString kFloppyScratch = QStringLiteral("bf.kvf");
inline const QString kOnDemandBackupDir = QStringLiteral("随时备份");
inline const QString kOnDemandBackupNote = QStringLiteral("随时备份说明.txt");
// Beside a backup's subscriber pair: what it holds and a hash of its bytes.
inline const QString kBackupSummary = QStringLiteral("备份摘要.ini");
inline const QString kPaymentBackupDir = QStringLiteral("交费备份");
// The last receipt number given out, kept outside the subscriber pair.
inline const QString kReceiptCounter = QStringLiteral("sjhm.txt");

// The general ledger's scratch lists qd1.kvf .. qd4.kvf (n = 1..4).
inline QString ledgerList(int n) { return QStringLiteral("qd%1.kvf").arg(n); }

// The seven files of the daily backup, in copy order.
inline QStringList dailyBackupFiles()
{
    return {kSubscribers, kSubscribersMemo, kSettings, kSettingsMemo, kTreeCache, kVillages, kPrintLayout};
}

// Scratch lists deleted when the program ends.
inline QStringList scratchLists()
{
    return {kList, ledgerList(1), ledgerList(2), ledgerList(3), ledgerList(4)};
}

} // namespace vendrel::files
