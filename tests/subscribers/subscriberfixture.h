#pragma once
// A program directory with an open subscriber database (system record first),
// a session over it with a fixed clock and scripted prompts, and helpers to put
// subscribers and villages in.

#include "common/inifile.h"
#include "platform/filesystem.h"
#include "session/session.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/villageregistry.h"
#include "support/fixedclock.h"
#include "support/scriptedprompts.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace vendrel::test {

struct Household {
    QString name;
    QString address;
    QString remarks = {};
    QString userNumber = {};
};

class SubscriberFixture {
public:
    TempDir dir;
    FixedClock clock;
    ScriptedPrompts prompts;
    LocalFileSystem files;
    Session session{Services{clock, prompts, files, Locations(dir.path(), dir.file(QStringLiteral("drive-a")))}};

    SubscriberFixture()
    {
        session.unitName = QStringLiteral("城关广电站");
        const QString path = file(files::kSubscribers);
        EXPECT_TRUE(RecordDb::create(path, subscriberFields(), clock.now()).isOk());
        Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path, ShareMode::Exclusive);
        EXPECT_TRUE(db.isOk()) << db.message().toStdString();
        session.subscribers = std::move(*db);
        EXPECT_TRUE(session.subscribers->add({{sub::Rollover, clock.now()}}).isOk());
    }

    QString file(const QString &name) const { return dir.file(name); }
    RecordDb &db() { return *session.subscribers; }

    void addHouseholds(const QList<Household> &households)
    {
        for (const Household &h : households)
            ASSERT_TRUE(db().add({{sub::Name, h.name}, {sub::Address, h.address}, {sub::Remarks, h.remarks},
                                  {sub::UserNumber, h.userNumber}})
                            .isOk());
    }

    // Sections written the way the registry writes them: yy holds the name.
    void registerVillages(const QStringList &villages)
    {
        IniFile ini(files, file(files::kVillages));
        for (const QString &v : villages)
            ASSERT_TRUE(ini.write(v, kVillageKey, v));
    }

    QStringList villages()
    {
        const Result<QStringList> read = readVillages(files, file(files::kVillages));
        EXPECT_TRUE(read.isOk()) << read.message().toStdString();
        return read ? *read : QStringList();
    }

    // Field k of every record, in record order.
    QStringList column(int k)
    {
        QStringList values;
        const int saved = db().recNo();
        for (db().first(); !db().atEnd(); db().skip())
            values << db().text(k);
        db().go(saved);
        return values;
    }

    void writeTreeCache() { ASSERT_TRUE(files.writeAll(file(files::kTreeCache), "tree")); }
    bool treeCacheExists() const { return QFile::exists(dir.file(files::kTreeCache)); }
};

} // namespace vendrel::test
