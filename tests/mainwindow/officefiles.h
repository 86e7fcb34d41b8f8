#pragma once
// Test data for the main window, written as files for the window to open: a
// subscriber database with its system record and a few households, and the village
// registry.

#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "subscribers/households.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vendrel::test {

inline const QDateTime kSystemBillingDate(QDate(2008, 12, 1), QTime(8, 0));

// xdgj.kvf in dir: the system record (billed up to kSystemBillingDate), then one
// record per household in order (records 2, 3, ...).
inline void writeSubscribers(const QString &dir, const std::vector<Household> &households)
{
    const QString path = QDir(dir).filePath(files::kSubscribers);
    ASSERT_TRUE(RecordDb::create(path, subscriberFields(), QDateTime(QDate(2008, 1, 2), QTime(9, 0))).isOk());
    auto db = RecordDb::open(path);
    ASSERT_TRUE(db.isOk()) << db.message().toStdString();
    ASSERT_TRUE((*db)->add({{sub::Rollover, kSystemBillingDate}}).isOk());
    addHouseholds(**db, households);
}

inline void writeVillages(const QString &dir, const QStringList &villages)
{
    LocalFileSystem fs;
    registerVillages(fs, QDir(dir).filePath(files::kVillages), villages);
}

} // namespace vendrel::test
