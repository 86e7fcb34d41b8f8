#pragma once
// The office fixture: a program directory with an open subscriber database
// (system record first), an office over it with the run's settings, a fixed clock,
// scripted prompts and a printer of the test's kind (one that must not print unless
// said), and helpers to put subscribers and villages in.

#include "billing/journal.h"
#include "platform/filesystem.h"
#include "session/office.h"
#include "session/services.h"
#include "storage/datafiles.h"
#include "storage/inifile.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/villageregistry.h"
#include "support/fixedclock.h"
#include "support/scriptedprompts.h"
#include "support/tempdir.h"
#include "support/unusedprinter.h"

#include <gtest/gtest.h>

namespace vendrel::test {

struct Household {
    QString name;
    QString address;
    QString remarks = {};
    QString userNumber = {};
};

// The run's settings unless a test gives its own.
inline RunSettings officeSettings(Money monthlyFee = Money::fromYuan(30), const QString &role = QStringLiteral("管理员"))
{
    return {monthlyFee, Money::fromYuan(100), QStringLiteral("城关广电站"), role};
}

template <typename PrinterKind = UnusedPrinter>
class OfficeFixture {
public:
    TempDir dir;
    FixedClock clock;
    ScriptedPrompts prompts;
    LocalFileSystem files;
    PrinterKind printer;
    Services services{clock, prompts, files, printer, Locations(dir.path(), dir.file(QStringLiteral("drive-a")))};
    std::unique_ptr<Office> office;

    explicit OfficeFixture(const RunSettings &settings = officeSettings(), const QDateTime &now = FixedClock().now())
        : clock(now)
    {
        const QString path = file(files::kSubscribers);
        EXPECT_TRUE(RecordDb::create(path, subscriberFields(), clock.now()).isOk());
        Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(path, ShareMode::Exclusive);
        EXPECT_TRUE(opened.isOk()) << opened.message().toStdString();
        office = std::make_unique<Office>(std::move(*opened), settings);
        EXPECT_TRUE(db().add({{sub::Rollover, clock.now()}}).isOk());
    }

    QString file(const QString &name) const { return dir.file(name); }
    RecordDb &db() { return office->subscribers(); }
    // The village registry an address is checked against, and who makes a change now.
    QString registry() const { return file(files::kVillages); }
    Actor actor(const QString &role = QStringLiteral("管理员")) const { return {role, clock.now()}; }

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

};

using SubscriberFixture = OfficeFixture<>;

} // namespace vendrel::test
