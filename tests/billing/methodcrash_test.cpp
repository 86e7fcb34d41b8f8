// A payment by another method than cash lands whole or not at all: its record
// change, its journal entry and its reference row. A child process pays by WeChat
// in a loop on a real pair and is killed (SIGKILL) at varied moments.
#include "billing/paymentposting.h"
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
#include <QThread>

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

const QString kWeChat = QStringLiteral("微信");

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

// Run in a child process: WeChat payments of 10, each with a reference of its
// own (the run's start and a count), until it is killed.
int payByWeChatJob(const QString &dir)
{
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
    if (!db)
        return 1;
    test::FixedClock clock;
    YesPrompts prompts;
    LocalFileSystem fs;
    NoPrinter printer;
    const Services services{clock, prompts, fs, printer, Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a")))};
    Office office(std::move(*db), RunSettings{Money::fromYuan(10), Money::fromYuan(100), {}, QStringLiteral("管理员")});
    office.setCurrentRecord(2);
    const PaymentDesk desk = PaymentDesk::of(services, office.settings());
    const QString run = QString::number(QDateTime::currentMSecsSinceEpoch());
    for (int round = 0; round < 100000; ++round) {
        if (!takePayment(office.atCurrent(), desk, PaymentKind::Cash, QStringLiteral("10"),
                         {kWeChat, run + QLatin1Char('-') + QString::number(round), {}}))
            return 2;
        // Told after the first payment, so that a slow machine still kills the child among payments.
        if (round == 0)
            test::report("started");
    }
    return 0;
}

const bool kJobRegistered = test::registerChildJob("payByWeChat", &payByWeChatJob);

} // namespace

TEST(MethodCrash, KilledWhilePayingByWeChatLeavesPaymentEntryAndReferenceTogether)
{
    const QDateTime created(QDate(2009, 1, 5), QTime(8, 0));
    test::SubscriberFixture f(test::officeSettings(), created);
    for (int i = 0; i < 200; ++i)
        f.addRecord({{sub::Name, QStringLiteral("户%1").arg(i)}, {sub::UserNumber, QString::number(i)},
                     {sub::Arrears, 25.0}, {sub::PaidUntil, created}});
    f.office.reset(); // the child takes the pair
    const QString path = f.file(files::kSubscribers);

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
        const int logged = int(d.text(sub::PaymentLog).count(QStringLiteral("该户缴费:10元")));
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
