#pragma once
// Households from a table, as tests put them into a subscriber database after its
// system record, and the village registry they live in.

#include "platform/filesystem.h"
#include "storage/inifile.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/villageregistry.h"

#include <gtest/gtest.h>
#include <vector>

namespace vendrel::test {

struct Household {
    QString name;
    QString address = {};
    QString number = {};
    qlonglong phone = 0;
    QString remarks = {};
};

// One record per household, in order, after those already there.
inline void addHouseholds(RecordDb &db, const std::vector<Household> &households)
{
    for (const Household &h : households)
        ASSERT_TRUE(db.add({{sub::Name, h.name},
                            {sub::Address, h.address},
                            {sub::UserNumber, h.number},
                            {sub::Phone, h.phone},
                            {sub::Remarks, h.remarks}})
                        .isOk());
}

// Sections written the way the registry writes them: yy holds the name.
inline void registerVillages(FileSystem &files, const QString &registry, const QStringList &villages)
{
    IniFile ini(files, registry);
    for (const QString &v : villages)
        ASSERT_TRUE(ini.write(v, kVillageKey, v));
}

} // namespace vendrel::test
