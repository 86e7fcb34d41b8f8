// Fee classes: the due of a household on a day (prices from a date, reliefs,
// second sets), the rollover charging each month at its own due, payments at the
// household's due, batches, and the tables travelling with the pair.
#include "billing/householdfees.h"
#include "billing/paymentposting.h"
#include "billing/rollover.h"
#include "platform/filesystem.h"
#include "reports/classledger.h"
#include "storage/feetables.h"
#include "storage/journal.h"
#include "subscribers/subscriberfixture.h"
#include "support/money.h"
#include "support/rawsql.h"
#include "support/tempdir.h"

#include <random>

using namespace vendrel;
using vendrel::test::OfficeFixture;
using vendrel::test::officeSettings;

namespace {

QDate day(int y, int m, int d)
{
    return QDate(y, m, d);
}

// 标准 at 20, a main-set class 城镇 at 25 (30 from 2027-03-01), second sets 自备 at 5 and 站配 at 13.
FeeTables officeTables()
{
    // Each class has a number, a name and a mark for second sets. A price has a class, a first day
    // and an amount, and holds until the next price of the same class.
    FeeTables t;
    t.classes = {{kStandardClass, kStandardClassName, false}, {2, QStringLiteral("城镇"), false},
                 {3, QStringLiteral("自备副机"), true}, {4, QStringLiteral("站配副机"), true}};
    t.prices = {{kStandardClass, day(2026, 1, 1), yuan(20)}, {2, day(2026, 6, 1), yuan(25)},
                {2, day(2027, 3, 1), yuan(30)},           {3, day(2026, 1, 1), yuan(5)},
                {4, day(2026, 1, 1), yuan(13)}};
    return t;
}

// The meaning of value depends on the kind: fen for Fixed, percent taken off for Share, and
// nothing for Free. A date left out puts no limit on that side.
Relief relief(ReliefKind kind, qint64 value, QDate from = {}, QDate to = {})
{
    return {kind, value, from, to, QStringLiteral("证2027-001")};
}

} // namespace

// Each case gives the settings of household 7 and a day. For example, class 2 costs 25 on 1
// January 2027; half of it off leaves 12.5, and a second set of class 4 adds its full 13, which
// makes 25.5. Reliefs never reduce the second sets.
TEST(FeeRule, DueIsMainPriceLessReliefPlusSecondSetsOnTheDay)
{
    const struct {
        const char *what;
        HouseholdFee fee;
        QDate day;
        double due;
    } cases[] = {
        {"no settings of its own: 标准", {}, day(2026, 9, 1), 20},
        {"class before its first price: the earliest reaches back", {7, day(2020, 1, 1), 2}, day(2025, 1, 1), 25},
        {"class price in force", {7, day(2020, 1, 1), 2}, day(2027, 2, 28), 25},
        {"new price from its day on", {7, day(2020, 1, 1), 2}, day(2027, 3, 1), 30},
        {"free", {7, day(2020, 1, 1), 2, {}, relief(ReliefKind::Free, 0)}, day(2027, 3, 1), 0},
        {"fixed price", {7, day(2020, 1, 1), 2, {}, relief(ReliefKind::Fixed, 1650)}, day(2027, 3, 1), 16.5},
        {"fixed price never above the class price", {7, day(2020, 1, 1), 2, {}, relief(ReliefKind::Fixed, 4000)}, day(2027, 3, 1), 30},
        {"half", {7, day(2020, 1, 1), 2, {}, relief(ReliefKind::Share, 50)}, day(2027, 3, 1), 15},
        {"20 % off 25", {7, day(2020, 1, 1), 2, {}, relief(ReliefKind::Share, 20)}, day(2027, 1, 1), 20},
        {"relief on its last day", {7, day(2020, 1, 1), 2, {}, relief(ReliefKind::Free, 0, day(2026, 1, 1), day(2026, 12, 31))}, day(2026, 12, 31), 0},
        {"relief after its last day", {7, day(2020, 1, 1), 2, {}, relief(ReliefKind::Free, 0, day(2026, 1, 1), day(2026, 12, 31))}, day(2027, 1, 1), 25},
        {"relief before its first day", {7, day(2020, 1, 1), 2, {}, relief(ReliefKind::Free, 0, day(2027, 1, 1))}, day(2026, 12, 1), 25},
        {"two second sets of two classes", {7, day(2020, 1, 1), 2, {{3, 1}, {4, 1}}}, day(2027, 1, 1), 43},
        {"two on the household's own box", {7, day(2020, 1, 1), kStandardClass, {{3, 2}}}, day(2027, 1, 1), 30},
        {"relief on the main set only", {7, day(2020, 1, 1), 2, {{4, 1}}, relief(ReliefKind::Share, 50)}, day(2027, 1, 1), 25.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FeeTables tables = officeTables();
        // A case without settings of its own leaves the household number at 0. No row is added for
        // it, and household 7 falls back to 标准.
        if (c.fee.household != 0)
            tables.households.push_back(c.fee);
        // The settings fee of 99 equals none of the prices, so a due wrongly taken from it would
        // be noticed.
        const FeeBook book(std::move(tables), yuan(99));
        EXPECT_EQ(book.due(7, c.day), yuan(c.due));
    }
}

// What is rounded is the amount taken off, not the remainder. Half of 3 fen is 1.5, rounded up to
// 2 off, so 1 is due; half of 1 fen takes off the whole fen and leaves 0. For 2499 fen at 20
// percent, 499.8 becomes 500 and 1999 is due.
TEST(FeeRule, AShareIsRoundedHalfUpToTheFen)
{
    const struct {
        qint64 priceFen, percent, dueFen;
    } cases[] = {{1, 50, 0}, {3, 50, 1}, {5, 10, 4}, {1650, 50, 825}, {2499, 20, 1999}, {1, 49, 1}, {2000, 100, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.priceFen << " fen, " << c.percent << " %");
        EXPECT_EQ(reliefPrice(Money::fromFen(c.priceFen), relief(ReliefKind::Share, c.percent), day(2027, 1, 1)).fen(), c.dueFen);
    }
}

// With no fee tables, neither the household number nor the date matters; monthlyDues gives one
// amount for each month asked for.
TEST(FeeRule, WithoutTablesEveryoneOwesTheSettingsFee)
{
    const FeeBook book = FeeBook::standardOnly(yuan(7.2));
    EXPECT_EQ(book.due(12345, day(1990, 1, 1)), yuan(7.2));
    EXPECT_EQ(book.monthlyDues(12345, day(2026, 11, 30), 3), (std::vector<Money>{yuan(7.2), yuan(7.2), yuan(7.2)}));
}

// An office whose clock stands at 28 January 2027 and whose settings fee is 20 yuan. The expected
// month counts follow from that date: the rollover charges from the reference month up to December
// and leaves January out.
class FeeOffice : public testing::Test, public OfficeFixture<> {
public:
    static constexpr int kRun = 2027;
    FeeOffice() : OfficeFixture(officeSettings(Money::fromYuan(20)), QDateTime(QDate(2027, 1, 28), QTime(10, 0))) {}

    // A household charged from reference on, its record number.
    int addCharged(const QDate &reference, const QString &address = QStringLiteral("东村"))
    {
        // The name takes the record count before the adding, which keeps names different. Both
        // dates start at reference, so nothing is charged or paid beyond it.
        return addRecord({{sub::Name, QStringLiteral("户%1").arg(db().recordCount())},
                          {sub::Address, address},
                          {sub::PaidUntil, QDateTime(reference, QTime())},
                          {sub::Rollover, QDateTime(reference, QTime())}});
    }
    // Fee settings and journal entries are kept by the record's id, not by its record number.
    // Looking it up moves the current record, so a test that needs a certain current record must
    // set it afterwards.
    qint64 idOf(int recNo)
    {
        db().go(recNo);
        return db().currentOrigin().record;
    }
    // The default first day lies long before the dates used in these tests, so the class has its
    // price in every month they charge.
    qint64 newClass(const QString &name, bool second, Money price, const QDate &from = QDate(2000, 1, 1))
    {
        const Result<qint64> id = addFeeClassJournalled(db(), office->settings().monthlyFee, name, second, actor());
        EXPECT_TRUE(id.isOk()) << id.message().toStdString();
        EXPECT_TRUE(setPriceFrom(db(), office->settings().monthlyFee, {*id, from, price}, actor()).isOk());
        return id ? *id : 0;
    }
    // Loaded from the database at every call, so a test sees what was really stored and not an
    // earlier state. After a failed load it returns a book at zero, and the test goes on to report
    // its other failures.
    FeeBook book()
    {
        Result<FeeBook> loaded = loadFeeBook(db(), office->settings().monthlyFee);
        EXPECT_TRUE(loaded.isOk()) << loaded.message().toStdString();
        return loaded ? std::move(*loaded) : FeeBook::standardOnly(Money());
    }
    Money arrearsOf(int recNo) { return record(recNo).arrears; }
    // Gives the household's first rollover charge, which is enough because the tests run the
    // rollover once. With none it fails the test and returns an empty entry.
    JournalEntry chargeEntryOf(int recNo)
    {
        const Result<std::vector<JournalEntry>> entries = journalOfHousehold(db(), idOf(recNo));
        EXPECT_TRUE(entries.isOk());
        for (const JournalEntry &e : entries ? *entries : std::vector<JournalEntry>{})
            if (e.kind == JournalKind::RolloverCharge)
                return e;
        ADD_FAILURE() << "no charge for record " << recNo;
        return {};
    }
};

// "25元×2，30元×1" summed back.
Money sumOfDuesText(const QString &text)
{
    // For the example above: 25 × 2 + 30 × 1 = 80 yuan. A part without a count adds nothing,
    // because the missing number reads as 0.
    Money sum;
    for (const QString &part : text.split(QStringLiteral("，"), Qt::SkipEmptyParts)) {
        const QStringList priceAndCount = part.split(QStringLiteral("元×"));
        sum += *moneyFromText(priceAndCount.value(0)) * priceAndCount.value(1).toInt();
    }
    return sum;
}

// The expected sums are worked out here month by month and compared with the arrears, the
// journal's amount and the journal's written detail, which all have to agree.
TEST_F(FeeOffice, EachMonthIsChargedAtThePriceOfItsFirstDay)
{
    // One class per household, its price changed on a random day between its reference date and now.
    std::mt19937 random(20270128);
    struct Case {
        int recNo;
        QDate reference, change;
        Money before, after;
        int months;
    };
    std::vector<Case> cases;
    const QDate now = clock.now().date();
    // One commit for the whole set-up, written straight into the tables.
    RecordDb::Transaction setUp(db());
    ASSERT_TRUE(ensureFeeTables(db(), office->settings().monthlyFee).isOk());
    for (int i = 0; i < 120; ++i) {
        Case c;
        c.months = 1 + int(random() % 36);
        // The day of the month stays between 1 and 28, so it exists in every month and addMonths
        // never has to shorten it. With months = 2 the reference falls in November 2026, and
        // November and December are charged.
        c.reference = QDate(now.year(), now.month(), 1).addMonths(-c.months).addDays(int(random() % 28));
        // From the reference day up to yesterday. The reference is at the latest 28 December, so
        // the span is never zero and the remainder is defined. A change late in the span may come
        // after the last charged month, which is then all at the old price.
        c.change = c.reference.addDays(int(random() % c.reference.daysTo(now)));
        // At least 1 fen, so every month leaves a trace in the sum.
        c.before = Money::fromFen(1 + qint64(random() % 10000));
        c.after = Money::fromFen(1 + qint64(random() % 10000));
        const Result<qint64> feeClass = addFeeClass(db(), QStringLiteral("类%1").arg(i), false);
        ASSERT_TRUE(feeClass.isOk());
        // The old price starts a year before the reference, so the first charged month does not
        // depend on a price reaching back.
        ASSERT_TRUE(setFeePrice(db(), {*feeClass, c.reference.addYears(-1), c.before}).isOk());
        ASSERT_TRUE(setFeePrice(db(), {*feeClass, c.change, c.after}).isOk());
        c.recNo = addCharged(c.reference);
        ASSERT_TRUE(setHouseholdFee(db(), {idOf(c.recNo), day(2000, 1, 1), *feeClass}).isOk());
        cases.push_back(c);
    }
    ASSERT_TRUE(setUp.commit().isOk());
    ASSERT_TRUE(runMonthlyRollover(db(), office->settings().monthlyFee, actor()).isOk());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.reference.toString(Qt::ISODate).toStdString() << ", "
                                        << c.months << " months, price change on "
                                        << c.change.toString(Qt::ISODate).toStdString());
        Money expected;
        // Month k begins at the reference date plus k months. A price that changes on that very
        // day already counts for the month.
        for (int k = 0; k < c.months; ++k)
            expected += c.reference.addMonths(k) < c.change ? c.before : c.after;
        EXPECT_EQ(arrearsOf(c.recNo), expected);
        const JournalEntry entry = chargeEntryOf(c.recNo);
        EXPECT_EQ(entry.months, c.months);
        EXPECT_EQ(entry.amount, expected);
        EXPECT_EQ(sumOfDuesText(entry.detail), expected);
    }
}

TEST_F(FeeOffice, AReliefEndingMidRunAndOneLostToASecondSet)
{
    const qint64 town = newClass(QStringLiteral("城镇"), false, yuan(25));
    const qint64 ownBox = newClass(QStringLiteral("自备副机"), true, yuan(5));
    // Free until the end of November: the months from 5 October and 5 November free, from 5 December at 25.
    const int expiring = addCharged(day(2026, 10, 5));
    ASSERT_TRUE(changeHouseholdFee(db(), book(),
                                   {idOf(expiring), day(2026, 1, 1), town, {}, relief(ReliefKind::Free, 0, day(2026, 1, 1), day(2026, 11, 30))},
                                   actor())
                    .isOk());
    // Half price, then a second set from 15 December: the relief ends on the 14th.
    const int fitted = addCharged(day(2026, 10, 15));
    const Relief half = relief(ReliefKind::Share, 50, day(2026, 1, 1), day(2027, 12, 31));
    ASSERT_TRUE(changeHouseholdFee(db(), book(), {idOf(fitted), day(2026, 1, 1), town, {}, half}, actor()).isOk());
    // The new settings start on 15 December, the first day of the third month, and still carry the
    // relief that runs to the end of 2027.
    const HouseholdFee withSet{idOf(fitted), day(2026, 12, 15), town, {{ownBox, 1}}, half};
    // Only reports that these settings would end the relief; the change itself follows in the next
    // step.
    EXPECT_TRUE(reliefEnds(book(), withSet));
    ASSERT_TRUE(changeHouseholdFee(db(), book(), withSet, actor()).isOk());
    // The stored row begins on the 15th with a relief ending on the 14th, so the relief has no
    // effect in it.
    EXPECT_EQ(book().settingsOn(idOf(fitted), day(2026, 12, 15))->relief.to, day(2026, 12, 14));

    ASSERT_TRUE(runMonthlyRollover(db(), office->settings().monthlyFee, actor()).isOk());
    EXPECT_EQ(arrearsOf(expiring), yuan(0 + 0 + 25));
    // Two months at half of 25, then the full 25 plus 5 for the second set.
    EXPECT_EQ(arrearsOf(fitted), yuan(12.5 + 12.5 + 30));
    // Equal dues that follow one another are put together as one price with a count.
    EXPECT_EQ(chargeEntryOf(fitted).detail, QStringLiteral("12.5元×2，30元×1"));
}

TEST_F(FeeOffice, AHouseholdWithoutAClassFollows标准FromItsDate)
{
    const int plain = addCharged(day(2026, 10, 28));
    // Lies between the months beginning 28 November and 28 December, so only the last of the three
    // is charged at 22.
    ASSERT_TRUE(setPriceFrom(db(), office->settings().monthlyFee, {kStandardClass, day(2026, 12, 1), yuan(22)}, actor()).isOk());
    ASSERT_TRUE(runMonthlyRollover(db(), office->settings().monthlyFee, actor()).isOk());
    // 标准's first price, the settings' 20, reaches back to October and November.
    EXPECT_EQ(arrearsOf(plain), yuan(20 + 20 + 22));
}

TEST_F(FeeOffice, PaymentsCountMonthsAtTheHouseholdsDue)
{
    const qint64 town = newClass(QStringLiteral("城镇"), false, yuan(25));
    const int payer = addCharged(day(2026, 12, 1));
    const int freeOne = addCharged(day(2026, 12, 1));
    ASSERT_TRUE(changeHouseholdFee(db(), book(), {idOf(payer), day(2026, 1, 1), town}, actor()).isOk());
    ASSERT_TRUE(changeHouseholdFee(db(), book(), {idOf(freeOne), day(2026, 1, 1), town, {}, relief(ReliefKind::Free, 0)}, actor()).isOk());
    // The desk carries the settings fee of 20, which applies where a household has no due of its
    // own.
    const PaymentDesk desk = PaymentDesk::of(services, office->settings());

    office->setCurrentRecord(payer);
    EXPECT_EQ(*householdDue(office->atCurrent(), desk.monthlyFee, office->atCurrent().currentOrigin().record, clock.now().date()), yuan(25));
    // 74 yuan covers two whole months at 25 but would cover three at 20, so the count shows which
    // due was used.
    const Result<Posting> paid = takePayment(office->atCurrent(), desk, PaymentKind::Cash, QStringLiteral("74"));
    ASSERT_TRUE(paid.isOk()) << paid.message().toStdString();
    EXPECT_EQ(paid->months, 2);

    office->setCurrentRecord(freeOne);
    // A month that costs nothing cannot be paid for: no number of months would follow from the
    // amount. The payment is refused and nothing is added to the year's total.
    const Result<Posting> refused = takePayment(office->atCurrent(), desk, PaymentKind::Cash, QStringLiteral("25"));
    ASSERT_FALSE(refused.isOk());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("免费户")));
    EXPECT_EQ(record(freeOne).yearTotal, Money());
}

TEST_F(FeeOffice, ABatchIsPreviewedAndSetsAllOrNothing)
{
    const qint64 village = newClass(QStringLiteral("农村"), false, yuan(18));
    const int a = addCharged(day(2026, 12, 1), QStringLiteral("西庄一组"));
    const int b = addCharged(day(2026, 12, 1), QStringLiteral("西庄二组"));
    addCharged(day(2026, 12, 1), QStringLiteral("东村"));
    // Finds both addresses that begin with 西庄 and leaves out the one in 东村.
    const Result<std::vector<qint64>> west = householdsOfVillage(db(), QStringLiteral("西庄"));
    ASSERT_TRUE(west.isOk());
    ASSERT_EQ(*west, (std::vector<qint64>{idOf(a), idOf(b)}));

    // Begins on 1 February, after today, so the present month keeps its old due.
    const BatchFee batch{village, std::nullopt, day(2027, 2, 1)};
    const BatchPreview preview = previewBatch(book(), *west, batch, clock.now().date());
    EXPECT_EQ(preview.households, 2);
    // Two households at 18 yuan in February. The amount is known before anything is stored.
    EXPECT_EQ(preview.nextMonthTotal, yuan(36));

    // A class that does not exist: nothing is set, not even for the first household.
    EXPECT_FALSE(applyBatch(db(), book(), *west, {qint64(99), std::nullopt, day(2027, 2, 1)}, actor()).isOk());
    // Null means the household still has no settings of its own.
    EXPECT_EQ(book().settingsOn(idOf(a), day(2027, 2, 1)), nullptr);

    ASSERT_TRUE(applyBatch(db(), book(), *west, batch, actor()).isOk());
    EXPECT_EQ(book().due(idOf(a), day(2027, 2, 1)), yuan(18));
    // The day before the batch begins the due is still the 20 of 标准.
    EXPECT_EQ(book().due(idOf(b), day(2027, 1, 31)), yuan(20));
}

TEST_F(FeeOffice, TablesAreProvedOnReadAndTravelWithTheSortTwin)
{
    const qint64 town = newClass(QStringLiteral("城镇"), false, yuan(25));
    const int household = addCharged(day(2026, 12, 1));
    ASSERT_TRUE(changeHouseholdFee(db(), book(), {idOf(household), day(2026, 1, 1), town, {}, relief(ReliefKind::Share, 20)}, actor()).isOk());
    // Copied out, because the book returned by book() is gone at the end of the statement.
    const FeeTables before = book().tables();

    const QString twin = file(QStringLiteral("twin.kvf"));
    // The twin is a second database with the records in address order; the fee tables have to come
    // along unchanged.
    ASSERT_TRUE(db().writeSortedTwin(twin, subscriberFieldName(sub::Address)).isOk());
    {
        // The inner scope closes the exclusively opened twin before it is changed from outside.
        Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(twin, ShareMode::Exclusive);
        ASSERT_TRUE(opened.isOk()) << opened.message().toStdString();
        const Result<FeeTables> carried = readFeeTables(**opened);
        ASSERT_TRUE(carried.isOk());
        EXPECT_EQ(carried->classes, before.classes);
        EXPECT_EQ(carried->prices, before.prices);
        EXPECT_EQ(carried->households, before.households);
    }

    // A price changed behind the program's back no longer matches its check value.
    test::runSql(twin, "UPDATE fee_price SET fen = 1 WHERE class = 2");
    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(twin, ShareMode::Exclusive);
    // Opening still succeeds: the check values are compared when the fee tables are read, not
    // before.
    ASSERT_TRUE(opened.isOk()) << opened.message().toStdString();
    const Result<FeeTables> damaged = readFeeTables(**opened);
    ASSERT_FALSE(damaged.isOk());
    EXPECT_EQ(damaged.status().code(), StatusCode::Damaged);
    // Closes the file for the next change made from outside.
    opened->reset();

    // The schema check admits the fee tables exactly: an index of another program's is refused.
    test::runSql(twin, "CREATE INDEX fee_class_second ON fee_class(second)");
    const Result<std::unique_ptr<RecordDb>> foreign = RecordDb::open(twin, ShareMode::Exclusive);
    ASSERT_FALSE(foreign.isOk());
    EXPECT_TRUE(foreign.message().contains(QStringLiteral("fee_class_second"))) << foreign.message().toStdString();
}

TEST_F(FeeOffice, TheLedgerLinesByClassAndTheReliefsEndingWithinAMonth)
{
    const qint64 town = newClass(QStringLiteral("城镇"), false, yuan(25));
    const int inTown = addCharged(day(2027, 1, 1));
    const int ending = addCharged(day(2027, 1, 1), QStringLiteral("西庄"));
    const int later = addCharged(day(2027, 1, 1), QStringLiteral("西庄"));
    // modify writes to the current record, so go has to come first; the condition stops if the
    // record is not there.
    ASSERT_TRUE(db().go(inTown) && db().modify({{sub::Arrears, yuan(50).stored()}}).isOk());
    ASSERT_TRUE(changeHouseholdFee(db(), book(), {idOf(inTown), day(2026, 1, 1), town}, actor()).isOk());
    ASSERT_TRUE(changeHouseholdFee(db(), book(),
                                   {idOf(ending), day(2026, 1, 1), town, {}, relief(ReliefKind::Fixed, 800, {}, day(2027, 2, 20))},
                                   actor())
                    .isOk());
    ASSERT_TRUE(changeHouseholdFee(db(), book(),
                                   {idOf(later), day(2026, 1, 1), kStandardClass, {}, relief(ReliefKind::Free, 0, {}, day(2027, 3, 1))},
                                   actor())
                    .isOk());

    const Result<std::vector<ClassLine>> lines = classLines(db(), book(), QString(), clock.now().date());
    ASSERT_TRUE(lines.isOk());
    // A line holds the class, its households, their monthly due and their arrears. 城镇 has one
    // household at 25 and one at a fixed 8, together 33, and the 50 yuan owed by the first. The
    // only household of 标准 is free.
    EXPECT_EQ(*lines, (std::vector<ClassLine>{{kStandardClassName, 1, Money(), Money()}, {QStringLiteral("城镇"), 2, yuan(33), yuan(50)}}));
    const Result<std::vector<ClassLine>> west = classLines(db(), book(), QStringLiteral("西庄"), clock.now().date());
    ASSERT_TRUE(west.isOk());
    // In 西庄 one household is in 城镇 and one in 标准, which gives a line for each.
    EXPECT_EQ(west->size(), 2u);

    const Result<std::vector<EndingRelief>> soon = reliefsEndingWithinAMonth(db(), book(), clock.now().date());
    ASSERT_TRUE(soon.isOk());
    // Counted from 28 January, 20 February lies within a month and 1 March does not.
    ASSERT_EQ(soon->size(), 1u);
    EXPECT_EQ(soon->front().name, record(ending).name);
}

TEST(StandardFee, TheLoginWindowsFeePrices标准FromTodayAndKeepsTheFeeSoFarBefore)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("xdgj.kvf"));
    const QDateTime now(QDate(2027, 1, 28), QTime(9, 0));
    // Kept outside the block, because the record's id is needed after the database has been
    // closed.
    qint64 household = 0;
    {
        ASSERT_TRUE(RecordDb::create(path, subscriberFields(), now).isOk());
        // Opened exclusively, so the block has to end before setStandardFeeFromToday can work on
        // the same path.
        Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path, ShareMode::Exclusive);
        ASSERT_TRUE(db.isOk());
        ASSERT_TRUE((*db)->add({{sub::Name, QStringLiteral("张三")}}).isOk());
        household = (*db)->currentOrigin().record;
    }
    LocalFileSystem files;
    // Given the fee so far, 20, and the new one, 24. It works on a path, with no office open.
    ASSERT_TRUE(setStandardFeeFromToday(files, path, yuan(20), yuan(24), {QStringLiteral("管理员"), now}).isOk());
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path, ShareMode::Exclusive);
    ASSERT_TRUE(db.isOk());
    // The book gets 24 as its settings fee, so a due of 20 can only come from a price stored in
    // the tables.
    const Result<FeeBook> book = loadFeeBook(**db, yuan(24));
    ASSERT_TRUE(book.isOk());
    // A day before the change still costs the old fee, so months not yet charged do not become
    // dearer afterwards.
    EXPECT_EQ(book->due(household, day(2026, 12, 28)), yuan(20));
    EXPECT_EQ(book->due(household, day(2027, 1, 28)), yuan(24));
    // No pair yet (the first run): nothing to price.
    EXPECT_TRUE(setStandardFeeFromToday(files, dir.file(QStringLiteral("none.kvf")), yuan(0), yuan(24), {QStringLiteral("管理员"), now}).isOk());
}
