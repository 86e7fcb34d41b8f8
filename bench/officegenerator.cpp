/*
 * Makes an office out of numbers drawn from a seed and writes it to disk. subscriber(i) computes
 * one record without touching any file or any state of the generator; writeSubscribers stores
 * those records after the system record and hands their record numbers to writeFees, inside the
 * same transaction. writeOffice adds the registry and the settings, and writeAndOpenOffice makes
 * the folder first and gives back the open database. The writers return the first error they meet;
 * only writeAndOpenOffice stops the benchmark.
 */
#include "officegenerator.h"

#include "measurement.h"

#include "common/textconv.h"
#include "storage/datafiles.h"
#include "storage/feetables.h"
#include "storage/inifile.h"
#include "storage/layouts.h"

#include <QDir>
#include <tuple>

namespace vendrel::bench {

namespace {

const QString kSurnames = QStringLiteral(
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦");
const QString kGiven = QStringLiteral(
    "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华建国玉红梅志春生海燕德福文斌金凤宝山永利长青淑珍振小晓东荣贵成学庆");
const QString kVillagePrefix = QStringLiteral("东西南北前后上下大小");
const QString kVillageCore = QStringLiteral("王李张刘陈杨赵周吴孙马朱胡郭何高林罗郑梁");
const QString kVillageSuffix = QStringLiteral("庄村屯营寨堡店集洼沟桥岗湾楼");
const QStringList kRoles{QStringLiteral("管理员"), QStringLiteral("操作员1"), QStringLiteral("操作员2")};

// A small, fast generator: each record draws from its own stream, so record i
// is the same whichever records are made before it.
class Draw {
public:
    explicit Draw(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // The SplitMix64 steps: the state moves on by a fixed odd number and the result is a
        // scrambled copy of it, so seeds that differ by one still give unrelated draws.
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be above 0, since the remainder by 0 is undefined.
    int below(int n) { return int(next() % quint64(n)); }
    // Uses up one draw whatever the answer: chance(70) is true for 0 to 69.
    bool chance(int percent) { return below(100) < percent; }
    QChar pick(const QString &chars) { return chars[below(int(chars.size()))]; }

private:
    quint64 m_state;
};

QDateTime midnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

} // namespace

OfficeGenerator::OfficeGenerator(int subscribers, const QDateTime &now, quint64 seed)
    : m_subscribers(subscribers), m_now(now), m_seed(seed)
{
    // Prefix and core together are distinct for every index below 200.
    for (int i = 0; i < kVillages; ++i) {
        // For i = 23: prefix 3 (北), core 2 (张) and suffix 161 % 14 = 7 (集) give 北张集. The suffix
        // plays no part in keeping names distinct.
        m_villages << QString(kVillagePrefix[i % 10]) + kVillageCore[(i / 10) % 20]
                          + kVillageSuffix[(i * 7) % kVillageSuffix.size()];
    }
}

FieldValues OfficeGenerator::systemRecord() const
{
    return {{sub::Rollover, m_now}};
}

FieldValues OfficeGenerator::subscriber(int i) const
{
    // Neighbouring seeds start 1,000,003 states apart, so their offices share no starting state
    // below that many subscribers. The fields take their draws in turn: a draw added or removed
    // here changes the fields after it in the records.
    Draw draw(m_seed * 1000003ULL + quint64(i));
    const QDate today = m_now.date();
    const QDate thisMonth(today.year(), today.month(), 1);

    QString name = QString(draw.pick(kSurnames)) + draw.pick(kGiven);
    if (draw.chance(70))
        name += draw.pick(kGiven);
    const QString address = m_villages[draw.below(kVillages)] + QStringLiteral("%1组%2号").arg(1 + draw.below(12)).arg(1 + draw.below(80));
    // 70 % get an 11-digit number starting with 13, 21 % a 7-digit one starting with 6, and the
    // remaining 9 % keep 0.
    qlonglong phone = 0;
    if (draw.chance(70))
        phone = 13000000000LL + qlonglong(draw.next() % 1000000000ULL);
    else if (draw.chance(70))
        phone = 6000000 + draw.below(1000000);

    const bool newThisYear = draw.chance(8);
    // A new household's date runs from 1 January to today at the latest. The others end at 28
    // December 2008, before the current year when now is in 2009.
    const QDate installed = newThisYear ? QDate(today.year(), 1, 1).addDays(draw.below(today.dayOfYear()))
                                        : QDate(1998, 1, 1).addDays(draw.below(365 * 11));
    // From 12 months back to 6 months ahead, always the first of a month. It is drawn apart from
    // the payments below, so the log need not account for it.
    const QDate paidUntil = thisMonth.addMonths(draw.below(19) - 12);
    // Counted in spans of 30 days: from 1 March to 1 June 2009 is 92 days, so 3 months and arrears
    // of 30 yuan. A date ahead gives a negative count, cut to 0.
    const int monthsBehind = std::max(0, int(paidUntil.daysTo(thisMonth) / 30));

    QString remarks;
    if (draw.chance(4))
        remarks = QStringLiteral("报停");
    else if (draw.chance(3))
        remarks = QStringLiteral("开通");
    else if (draw.chance(3))
        remarks = QStringLiteral("老用户");

    // A few payments in date order, each a cash or an annual payment, now and then a collection visit.
    QString log;
    double yearTotal = 0;
    QDate paymentDate;
    QString handler;
    // Starts about two years back and moves on 30 to 179 days per entry, so the log stays in date
    // order; four long steps can pass today, which ends it early.
    QDate day = today.addDays(-730 + draw.below(60));
    for (int entries = draw.below(5); entries > 0; --entries) {
        day = day.addDays(30 + draw.below(150));
        if (day > today)
            break;
        if (draw.chance(10)) {
            // A visit uses up one of the entries but leaves the payment date, the handler and the
            // year's total alone.
            log += QStringLiteral("\r\n    ") + dateText(day) + QStringLiteral("已催收过此户");
            continue;
        }
        const bool annual = draw.chance(15);
        const int amount = int(kMonthlyFee.fen() / 100) * (annual ? 12 : 1 + draw.below(12));
        handler = kRoles[draw.below(3)];
        log += QStringLiteral("\r\n    ") + dateText(day)
               + (annual ? QStringLiteral("该户全年一次性缴费:") : QStringLiteral("该户缴费:")) + QString::number(amount)
               + QStringLiteral("元  经办人:") + handler;
        // The last payment wins, so the date and handler stored below match the last payment in
        // the log.
        paymentDate = day;
        if (day.year() == today.year())
            yearTotal += amount;
    }

    FieldValues values{
        {sub::Name, name},
        {sub::Address, address},
        {sub::Phone, phone},
        {sub::InstallFee, newThisYear ? 300.0 : 0.0},
        {sub::InstallDate, midnight(installed)},
        {sub::PaidUntil, midnight(paidUntil)},
        {sub::Arrears, (kMonthlyFee * monthsBehind).stored()},
        {sub::Remarks, remarks},
        {sub::UserNumber, QString::number(100001 + i)},
        {sub::PaymentLog, log},
        {sub::YearTotal, yearTotal},
        {sub::Rollover, draw.chance(95) ? midnight(thisMonth) : emptyDate()},
    };
    // Still invalid when the log has no payment; both fields are then left out.
    if (paymentDate.isValid()) {
        values.push_back({sub::PaymentDate, midnight(paymentDate)});
        values.push_back({sub::Handler, handler});
    }
    if (draw.chance(3)) {
        const QDate noted = today.addDays(-draw.below(60));
        values.push_back({sub::Notebook, QStringLiteral("维修机顶盒   ") + dateText(noted) + QStringLiteral("\r\n")});
        // At least tomorrow, so no reminder has come due at the office's now.
        values.push_back({sub::ReminderDate, midnight(today.addDays(1 + draw.below(30)))});
    }
    return values;
}

Status OfficeGenerator::writeVillages(const QString &dir) const
{
    LocalFileSystem fs;
    IniFile registry(fs, QDir(dir).filePath(files::kVillages));
    // Stops at the first village that fails; the sections written before it stay.
    for (const QString &village : m_villages)
        if (!registry.write(village, QStringLiteral("yy"), village))
            return Status::error(StatusCode::Io, QStringLiteral("无法写入 %1").arg(registry.path()));
    return {};
}

Status OfficeGenerator::writeSettings(const QString &dir) const
{
    // The settings database is always older than the subscriber database.
    const QString path = QDir(dir).filePath(files::kSettings);
    if (Status s = RecordDb::create(path, settingsFields(), m_now.addDays(-1)); !s)
        return s;
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path, ShareMode::Exclusive);
    if (!db)
        return db.status();
    return (*db)->add({{settings::UnitName, QStringLiteral("城关有线电视站")},
                       {settings::MonthlyFee, kMonthlyFee.stored()},
                       {settings::ArrearsThreshold, 50.0}});
}

Status OfficeGenerator::writeSubscribers(const QString &mainPath) const
{
    if (Status s = RecordDb::create(mainPath, subscriberFields(), m_now); !s)
        return s;
    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(mainPath, ShareMode::Exclusive);
    if (!opened)
        return opened.status();
    RecordDb &db = **opened;
    if (Status s = db.beginTransaction(); !s)
        return s;
    // Added first to become record 1, which moves subscriber i to record i + 2.
    Status status = db.add(systemRecord());
    std::vector<qint64> households;
    households.reserve(size_t(m_subscribers));
    for (int i = 0; status && i < m_subscribers; ++i) {
        status = db.add(subscriber(i));
        // Taken straight after the add, while the database still stands on the new record. After a
        // failed add the value goes unused, because writeFees is then skipped.
        households.push_back(db.currentOrigin().record);
    }
    if (status)
        status = writeFees(db, households);
    if (!status) {
        // Undoes the records and fees together; the database file made above stays.
        db.rollback();
        return status;
    }
    return db.commit();
}

Status OfficeGenerator::writeFees(RecordDb &db, const std::vector<qint64> &households) const
{
    // The tables must be there before any class, price or household fee goes in.
    if (Status s = ensureFeeTables(db, kMonthlyFee); !s)
        return s;
    qint64 town = 0, business = 0, ownBox = 0, officeBox = 0;
    // Each row carries a pointer to the variable that receives the new class's id, which the price
    // just below and the households further down need.
    for (auto [id, name, second, price] : {std::tuple{&town, "城镇", false, 25}, std::tuple{&business, "商业", false, 20},
                                           std::tuple{&ownBox, "自备副机", true, 5}, std::tuple{&officeBox, "站配副机", true, 13}}) {
        Result<qint64> added = addFeeClass(db, QString::fromUtf8(name), second);
        if (!added)
            return added.status();
        *id = *added;
        if (Status s = setFeePrice(db, {*id, QDate(2000, 1, 1), Money::fromYuan(price)}); !s)
            return s;
    }
    // One price change inside the run the rollover line makes (a month after now).
    if (Status s = setFeePrice(db, {town, m_now.date().addDays(10), Money::fromYuan(28)}); !s)
        return s;
    const QDate from(2000, 1, 1);
    // Goes by position in groups of ten: 0 and 1 get a main class, 2 one second set of each kind,
    // 3 a relief. Positions 4 to 9 continue the outer loop and get no fee row.
    for (size_t i = 0; i < households.size(); ++i) {
        HouseholdFee fee{households[i], from};
        switch (i % 10) {
        case 0:
            fee.mainClass = town;
            break;
        case 1:
            fee.mainClass = business;
            break;
        case 2:
            fee.secondSets = {{ownBox, 1}, {officeBox, 1}};
            break;
        case 3: {
            const ReliefKind kinds[] = {ReliefKind::Free, ReliefKind::Fixed, ReliefKind::Share};
            // The tens digit onwards picks the kind: household 3 is Free, 13 Fixed with 800, 23
            // Share with 50, and 33 Free again.
            const ReliefKind kind = kinds[(i / 10) % 3];
            fee.relief = {kind, kind == ReliefKind::Fixed ? 800 : kind == ReliefKind::Share ? 50 : 0, from,
                          m_now.date().addMonths(6), QStringLiteral("证%1").arg(i)};
            break;
        }
        default:
            continue;
        }
        if (Status s = setHouseholdFee(db, fee); !s)
            return s;
    }
    return {};
}

Status OfficeGenerator::writeOffice(const QString &dir) const
{
    if (Status s = writeVillages(dir); !s)
        return s;
    if (Status s = writeSettings(dir); !s)
        return s;
    return writeSubscribers(QDir(dir).filePath(files::kSubscribers));
}

std::unique_ptr<RecordDb> writeAndOpenOffice(const OfficeGenerator &office, const QString &dir)
{
    QDir().mkpath(dir);
    check(office.writeOffice(dir));
    // writeSubscribers has let go of its own exclusive handle by now, so the file can be opened
    // exclusively again.
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
    if (!db)
        fail(db.message());
    return std::move(*db);
}

} // namespace vendrel::bench
