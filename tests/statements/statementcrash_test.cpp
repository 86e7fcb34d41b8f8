// A statement's posting lands whole or not at all: a child process posts one
// statement after another on a real pair and is killed (SIGKILL) at varied
// moments; the reopened pair holds every payment of a statement or none of it.
#include "statements/statementimport.h"
#include "storage/datafiles.h"
#include "storage/journal.h"
#include "storage/layouts.h"
#include "storage/paymethods.h"
#include "subscribers/subscriberfixture.h"
#include "support/childprocess.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

constexpr int kHouseholds = 100;
constexpr int kRows = 400; // per statement, four payments per household

// Statement round: every household pays 0.01 four times, under references of that round.
Statement statementOfRound(int round)
{
    Statement s{.method = kMethodBank};
    for (int i = 0; i < kRows; ++i)
        s.payments.push_back({.line = i + 2,
                              .time = QDateTime(QDate(2027, 1, 4), QTime(10, 0)),
                              .amount = Money::fromFen(1),
                              .reference = QStringLiteral("S%1-%2").arg(round).arg(i),
                              .remark = QStringLiteral("用户编号U%1").arg(100 + i % kHouseholds, 3, 10, QLatin1Char('0'))});
    return s;
}

int postJob(const QString &dir)
{
    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
    if (!opened)
        return 1;
    RecordDb &db = **opened;
    const Result<HouseholdIndex> households = HouseholdIndex::build(db);
    if (!households)
        return 2;
    const FeeBook fees = FeeBook::standardOnly(Money::fromYuan(30));
    test::report("started");
    for (int round = 0; round < 100000; ++round) {
        const Result<BookedReferences> booked = bookedReferences(db);
        if (!booked)
            return 3;
        const StatementPlan plan = planStatement(statementOfRound(round), *households, fees, *booked, QDate(2027, 1, 5));
        if (!postStatement(db, plan, *households, {QStringLiteral("管理员"), QDateTime(QDate(2027, 1, 5), QTime(9, 0))}))
            return 4;
    }
    return 0;
}

const bool kJobRegistered = test::registerChildJob("post-statement", &postJob);

} // namespace

TEST(StatementCrash, KilledWhilePostingLeavesWholeStatements)
{
    const QDateTime created(QDate(2027, 1, 5), QTime(8, 0));
    test::SubscriberFixture f(test::officeSettings(), created);
    for (int i = 0; i < kHouseholds; ++i)
        f.addRecord({{sub::Name, QStringLiteral("户%1").arg(i)},
                     {sub::UserNumber, QStringLiteral("U%1").arg(100 + i)},
                     {sub::Arrears, 25.0}});
    f.office.reset(); // the child takes the pair
    const QString path = f.file(files::kSubscribers);

    for (int delayMs : {0, 30, 80, 150, 260}) {
        SCOPED_TRACE(delayMs);
        test::ChildProcess child("post-statement", f.dir.path());
        ASSERT_EQ(child.nextLine(120000), "started") << "child ended early";
        QThread::msleep(delayMs);
        ASSERT_TRUE(child.kill()) << "the child ended before the kill";

        auto db = RecordDb::open(path, ShareMode::Exclusive);
        ASSERT_TRUE(db.isOk()) << db.message().toStdString();
        const Result<BookedReferences> booked = bookedReferences(**db);
        ASSERT_TRUE(booked.isOk()) << booked.message().toStdString();
        // Each statement is in the books with all its rows or with none.
        int rounds = 0;
        for (int round = 0;; ++round) {
            int rows = 0;
            for (int i = 0; i < kRows; ++i)
                rows += booked->contains({kMethodBank, QStringLiteral("S%1-%2").arg(round).arg(i)});
            EXPECT_TRUE(rows == 0 || rows == kRows) << "round " << round << ": " << rows;
            if (rows == 0)
                break;
            ++rounds;
        }
        // And the records agree with the journal: four fen a household a round.
        RecordDb &d = **db;
        for (int r = 2; r <= d.recordCount(); ++r) {
            d.go(r);
            EXPECT_EQ(Money::fromStored(d.number(sub::Arrears)).fen(), 2500 - 4 * rounds) << r;
        }
    }
}
