// Every rule that scans or shows subscribers returns the read error of a record that
// cannot be read, and writes no list, scratch copy or cache built from blanks.

#include "reports/lists.h"
#include "subscriberfixture.h"
#include "subscribers/addresssort.h"
#include "subscribers/detailtext.h"
#include "subscribers/search.h"
#include "subscribers/subscriberlist.h"
#include "subscribers/treecache.h"
#include "support/rawsql.h"

#include <QFile>
#include <functional>

using namespace vendrel;
using vendrel::test::runSql;

namespace {

// The two kinds are applied at different times: the memo texts vanish while the database is
// closed, the record only once it is open again, so the open database still counts on a record
// that is no longer there.
enum class Damage {
    RecordGone, // record 3 deleted by another connection after the open
    MemoGone,   // the memo texts missing from the memo file
};

// Each scan has to pass record 3, which lies between two good households, so a rule that skipped
// it or took it for a blank could still finish and would be caught.
class DamagedOffice : public test::SubscriberFixture {
public:
    // Households at records 2..4, each with a payment log, then the
    // damage done, with the database open shared and record 3 current.
    void prepare(Damage damage)
    {
        addHouseholds({{QStringLiteral("张三"), QStringLiteral("东庄1号")},
                       {QStringLiteral("张四"), QStringLiteral("西庄2号")},
                       {QStringLiteral("李五"), QStringLiteral("南庄3号")}});
        // Every household gets a payment log, so that the memo file holds texts that can go
        // missing.
        for (int record = 2; record <= 4; ++record) {
            ASSERT_TRUE(db().go(record));
            ASSERT_TRUE(db().modify({{sub::PaymentLog, QStringLiteral("2009年1月5日交100元")}}));
        }
        // Copied out first, because the office that holds them is destroyed on the next line and
        // the new one needs them.
        const RunSettings settings = office->settings();
        office.reset();
        if (damage == Damage::MemoGone)
            runSql(file(files::kSubscribersMemo), "DELETE FROM memo");
        // Shared mode leaves room for the second connection that deletes record 3 below.
        Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(file(files::kSubscribers), ShareMode::Shared);
        ASSERT_TRUE(opened) << opened.message().toStdString();
        office = std::make_unique<Office>(std::move(*opened), settings);
        if (damage == Damage::RecordGone)
            runSql(file(files::kSubscribers), "DELETE FROM records WHERE id = 3");
        // Moving to the lost record must still succeed; the error is expected later, when a rule
        // reads it.
        ASSERT_TRUE(db().go(3));
    }
};

TEST(SubscriberReadErrors, EveryScanReturnsTheErrorAndWritesNothing)
{
    // The readers return Results of different types; reducing each to its Status gives all cases
    // one signature.
    const auto status = [](const auto &result) { return result.status(); };
    const struct {
        const char *rule;
        Damage damage;
        std::function<Status(DamagedOffice &)> run;
        const char *named; // the file the error names
    } cases[] = {
        {"name and number lists", Damage::RecordGone,
         [=](DamagedOffice &t) { return status(readSubscriberList(t.db(), true)); }, "xdgj.kvf"},
        {"browsing content and tree cache", Damage::RecordGone,
         [=](DamagedOffice &t) {
             return status(readBrowsingContent(t.db(), t.files, t.file(files::kTreeCache), t.file(files::kVillages)));
         },
         "xdgj.kvf"},
        {"detail of the current record", Damage::RecordGone,
         [=](DamagedOffice &t) { return status(readDetail(t.db())); }, "xdgj.kvf"},
        {"payment log of the current record", Damage::RecordGone,
         [=](DamagedOffice &t) { return status(paymentLogText(t.db())); }, "xdgj.kvf"},
        {"payment log missing", Damage::MemoGone,
         [=](DamagedOffice &t) { return status(paymentLogText(t.db())); }, "xdgj.edt"},
        {"search by name", Damage::RecordGone,
         [=](DamagedOffice &t) {
             // Records 2 and 3 were both added with a name that starts with 张, so the lost record
             // is one the search would have listed.
             return writeSearchList(t.db(), t.file(files::kList), t.clock.now(), {QStringLiteral("张"), {}, {}});
         },
         "xdgj.kvf"},
        {"subscriber list", Damage::RecordGone,
         [=](DamagedOffice &t) { return buildList(t.db(), ListKind::Subscribers, t.file(files::kList), t.clock.now()); },
         "xdgj.kvf"},
        {"paid-until list", Damage::RecordGone,
         [=](DamagedOffice &t) {
             return buildList(t.db(), ListKind::PaidUntilYear, t.file(files::kList), t.clock.now(), 2009);
         },
         "xdgj.kvf"},
        {"sort by address", Damage::RecordGone,
         [=](DamagedOffice &t) {
             // The sort reports through two channels: its own result, which must carry the read
             // error, and this status for opening the database again, which must be fine even
             // though the sort failed.
             Status reopened;
             const Status sorted = sortByAddress(
                 *t.office, t.file(files::kSortScratch), {QStringLiteral("管理员"), QDateTime(QDate(2009, 1, 5), QTime(9, 0))},
                 [](const QString &path) { return RecordDb::open(path, ShareMode::Shared); }, reopened);
             EXPECT_TRUE(reopened.isOk());
             return sorted;
         },
         "xdgj.kvf"},
    };
    for (const auto &c : cases) {
        // A new office per case, so neither the damage nor a file written by one rule can affect
        // the next.
        DamagedOffice t;
        t.prepare(c.damage);
        const Status result = c.run(t);
        ASSERT_FALSE(result.isOk()) << c.rule;
        // Which of the three codes comes back may differ by rule; the message must name the
        // damaged file in each case.
        EXPECT_TRUE(result.code() == StatusCode::NotFound || result.code() == StatusCode::Damaged
                    || result.code() == StatusCode::Io)
            << c.rule;
        EXPECT_TRUE(result.message().contains(QString::fromUtf8(c.named))) << c.rule << ": "
                                                                          << result.message().toStdString();
        // All three outputs are looked for after each rule, also after those that only read.
        for (const QString &written : {t.file(files::kList), t.file(files::kSortScratch), t.file(files::kTreeCache)})
            EXPECT_FALSE(QFile::exists(written)) << c.rule << ": " << written.toStdString();
    }
}

} // namespace
