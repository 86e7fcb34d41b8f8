// A payment and an undo each land whole or not at all, and so does a payment by
// another method than cash with its reference row: a child process pays (and
// undoes) in a loop on a real pair and is killed (SIGKILL) at varied moments; the
// reopened files must pass their checks and agree with themselves.
#include "billing/paymentbackup.h"
#include "billing/paymentposting.h"
#include "billing/undopayment.h"
#include "platform/filesystem.h"
#include "session/office.h"
#include "session/services.h"
#include "storage/datafiles.h"
#include "storage/journal.h"
#include "storage/layouts.h"
#include "storage/paymethods.h"
#include "subscribers/subscriberfixture.h"
#include "support/childprocess.h"
#include "support/fixedclock.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

const QString kPaidEntry = QStringLiteral("该户缴费:10元");
const QString kWeChat = QStringLiteral("微信");

// Says 是 to every question and keeps quiet otherwise.
class YesPrompts final : public Prompts {
public:
    void message(const QString &, PromptIcon, const QString &) override {}
    bool question(const QString &, const QString &) override { return true; }
    InputAnswer input(const QString &, const QString &, const QString &) override { return {}; }
};

class NoPrinter final : public Printer {
public:
    Result<PrintedTo> printGrid(const PrintGrid &) override { return PrintedTo{}; }
    Result<PrintedTo> printGridPages(const NextGridPage &) override { return PrintedTo{}; }
    Result<PrintedTo> printText(const QString &, const QString &, int, const QList<int> &) override
    {
        return PrintedTo{};
    }
};

// The office a child process pays at: household 2 of the pair in dir, every
// question answered yes, nothing printed.
struct ChildDesk {
    static std::unique_ptr<ChildDesk> open(const QString &dir)
    {
        Result<std::unique_ptr<RecordDb>> db =
            RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
        if (!db)
            return nullptr;
        return std::unique_ptr<ChildDesk>(new ChildDesk(dir, std::move(*db)));
    }
    test::FixedClock clock;
    YesPrompts prompts;
    LocalFileSystem fs;
    NoPrinter printer;
    const Services services;
    Office office;
    const PaymentDesk desk;

private:
    ChildDesk(const QString &dir, std::unique_ptr<RecordDb> db)
        : services{clock, prompts, fs, printer, Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a")))},
          office(std::move(db), RunSettings{Money::fromYuan(10), Money::fromYuan(100), {}, QStringLiteral("管理员")}),
          desk(PaymentDesk::of(services, office.settings()))
    {
        office.setCurrentRecord(2);
    }
};

// Run by the crash test in a child process: two payments and one undo, over and
// over, until it is killed.
int payJob(const QString &dir)
{
    const std::unique_ptr<ChildDesk> at = ChildDesk::open(dir);
    if (!at)
        return 1;
    test::report("started");
    for (int round = 0; round < 100000; ++round) {
        if (!takePayment(at->office.atCurrent(), at->desk, PaymentKind::Cash, QStringLiteral("10"))
            || !takePayment(at->office.atCurrent(), at->desk, PaymentKind::Cash, QStringLiteral("10"))
            || !undoPayment(at->office.atCurrent(), at->desk))
            return 2;
    }
    return 0;
}

// Run in a child process: WeChat payments of 10, each with a reference of its
// own (the run's start and a count), until it is killed.
int payByWeChatJob(const QString &dir)
{
    const std::unique_ptr<ChildDesk> at = ChildDesk::open(dir);
    if (!at)
        return 1;
    const QString run = QString::number(QDateTime::currentMSecsSinceEpoch());
    for (int round = 0; round < 100000; ++round) {
        if (!takePayment(at->office.atCurrent(), at->desk, PaymentKind::Cash, QStringLiteral("10"),
                         {kWeChat, run + QLatin1Char('-') + QString::number(round), {}}))
            return 2;
        // Told after the first payment, so that a slow machine still kills the child among payments.
        if (round == 0)
            test::report("started");
    }
    return 0;
}

const bool kPayRegistered = test::registerChildJob("pay", &payJob);
const bool kWeChatRegistered = test::registerChildJob("payByWeChat", &payByWeChatJob);

// 200 households owing 25 each, in a pair the child process takes.
class PaymentCrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 200; ++i)
            f.addRecord({{sub::Name, QStringLiteral("户%1").arg(i)}, {sub::UserNumber, QString::number(i)},
                         {sub::Arrears, 25.0}, {sub::PaidUntil, created}});
        f.office.reset();
    }
    const QDateTime created{QDate(2009, 1, 5), QTime(8, 0)};
    test::SubscriberFixture f{test::officeSettings(), created};
    const QString path = f.file(files::kSubscribers);
};
using MethodCrash = PaymentCrash;

} // namespace

TEST_F(PaymentCrash, KilledWhilePayingOrUndoingLeavesWholeRecords)
{
    for (int delayMs : {0, 15, 40, 90, 170}) {
        test::ChildProcess child("pay", f.dir.path());
        ASSERT_EQ(child.nextLine(120000), "started") << "child ended early";
        QThread::msleep(delayMs);
        ASSERT_TRUE(child.kill()) << "the child ended before the kill";

        auto db = RecordDb::open(path, ShareMode::Exclusive);
        ASSERT_TRUE(db.isOk()) << db.message().toStdString();
        RecordDb &d = **db;
        ASSERT_EQ(d.recordCount(), 201);
        d.go(2);
        // Each payment of 10 is in the log exactly when it is in the amounts.
        const int paid = int(d.text(sub::PaymentLog).count(kPaidEntry));
        EXPECT_DOUBLE_EQ(d.number(sub::YearTotal), 10.0 * paid) << delayMs;
        EXPECT_DOUBLE_EQ(d.number(sub::Arrears), 25.0 - 10.0 * paid) << delayMs;
        EXPECT_EQ(d.date(sub::PaidUntil), created.addMonths(paid)) << delayMs;
        // The journal holds every payment and undo that landed, and only those.
        const Result<std::vector<JournalEntry>> journal = journalOfHousehold(d, d.currentOrigin().record);
        ASSERT_TRUE(journal.isOk()) << journal.message().toStdString();
        Money net;
        for (const JournalEntry &e : *journal)
            net += e.amount;
        EXPECT_EQ(net.fen(), 1000 * paid) << delayMs;
        d.go(3);
        EXPECT_EQ(d.text(sub::PaymentLog), QString());

        // The backup, once there, is always a whole one.
        const QString backup = paymentBackupPath(f.file(files::kPaymentBackupDir),
                                                 QStringLiteral("户0"));
        if (QFile::exists(backup) || QFile::exists(backup + QStringLiteral(".swap"))) {
            Result<std::unique_ptr<RecordDb>> b = RecordDb::open(backup);
            ASSERT_TRUE(b.isOk()) << b.message().toStdString();
            EXPECT_EQ((*b)->recordCount(), 1);
        }
    }
}

TEST_F(MethodCrash, KilledWhilePayingByWeChatLeavesPaymentEntryAndReferenceTogether)
{
    int landed = 0;
    for (int delayMs : {0, 20, 60, 150}) {
        SCOPED_TRACE(delayMs);
        test::ChildProcess child("payByWeChat", f.dir.path());
        ASSERT_EQ(child.nextLine(120000), "started") << "child ended early";
        QThread::msleep(delayMs);
        ASSERT_TRUE(child.kill()) << "the child ended before the kill";

        auto db = RecordDb::open(path, ShareMode::Exclusive);
        ASSERT_TRUE(db.isOk()) << db.message().toStdString();
        RecordDb &d = **db;
        d.go(2);
        const int logged = int(d.text(sub::PaymentLog).count(kPaidEntry));
        const Result<std::vector<JournalEntry>> journal = journalOfHousehold(d, d.currentOrigin().record);
        ASSERT_TRUE(journal.isOk()) << journal.message().toStdString();
        int payments = 0;
        for (const JournalEntry &e : *journal) {
            ++payments;
            EXPECT_EQ(e.source.method, kWeChat) << "entry " << e.id << " lost its reference";
            EXPECT_EQ(entriesWithReference(d, kWeChat, e.source.reference).value(), std::vector<qint64>{e.id});
        }
        EXPECT_EQ(payments, logged);
        EXPECT_DOUBLE_EQ(d.number(sub::YearTotal), 10.0 * payments);
        // No reference row without its entry.
        EXPECT_EQ(bookedReferences(d).value().size(), size_t(payments));
        landed = payments;
    }
    EXPECT_GE(landed, 4) << "each child pays once before it says so";
}
