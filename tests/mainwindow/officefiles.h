#pragma once
// Test data for the main window: a subscriber database with its system record and
// a few households, and the village registry.

#include "storage/datafiles.h"
#include "storage/inifile.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/villageregistry.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vendrel::test {

struct Household {
    QString name;
    QString address;
    QString number;
    qlonglong phone = 0;
};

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
    for (const Household &h : households) {
        ASSERT_TRUE((*db)->add({{sub::Name, h.name},
                                {sub::Address, h.address},
                                {sub::UserNumber, h.number},
                                {sub::Phone, h.phone}})
                        .isOk());
    }
}

inline void writeVillages(const QString &dir, const QStringList &villages)
{
    LocalFileSystem fs;
    IniFile ini(fs, QDir(dir).filePath(files::kVillages));
    for (const QString &v : villages)
        ASSERT_TRUE(ini.write(v, kVillageKey, v));
}

} // namespace vendrel::test
