// A statement's payments against the households and the books: matching by
// number, by name and address, by a reference booked already; posting all
// accepted rows at once, and never a reference twice.
#include "statementfixtures.h"

#include "billing/householdfees.h"
#include "billing/reversal.h"
#include "statements/statementimport.h"
#include "storage/journal.h"
#include "storage/paymethods.h"
#include "subscribers/subscriberfixture.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Takes sample statements the whole way from bytes to books: readCsv and readStatement give the
// payments, planStatement matches them with the household index and the references booked so far,
// and postStatement writes the plan to the fixture's database. The test object starts with five
// households, each owing 60.00 and paid until 10 December 2026. index(), booked() and plan() read
// the database anew at each call, so a plan shows the books as they stood when it was made and
// goes stale once its rows are posted.
class StatementImport : public ::testing::Test {
protected:
    // Record numbers, not household ids. They follow the order of the list given to addHouseholds
    // and start at 2, so a household put in anywhere but at the end shifts those after it.
    static constexpr int kZhang = 2, kLi = 3, kWang = 4, kZhang2 = 5, kZhao = 6;

    StatementImport() : f(officeSettings(Money::fromYuan(30)), QDateTime(kStatementToday, QTime(9, 0)))
    {
        f.addHouseholds({{QStringLiteral("张三"), QStringLiteral("东庄一组3号"), QStringLiteral("001")},
                         {QStringLiteral("李四"), QStringLiteral("西村二组"), QStringLiteral("002")},
                         {QStringLiteral("王五"), QStringLiteral("东庄一组7号"), QStringLiteral("003")},
                         {QStringLiteral("张三"), QStringLiteral("西村二组"), QStringLiteral("009")},
                         {QStringLiteral("赵六"), QStringLiteral("东庄一组"), QStringLiteral("004")}});
        // Relies on the record numbers running without a gap from kZhang to kZhao. The checks are
        // EXPECT because gtest's fatal assertions return from the function and cannot be used in a
        // constructor.
        for (int r = kZhang; r <= kZhao; ++r) {
            f.db().go(r);
            EXPECT_TRUE(f.db().modify({{sub::Arrears, 60.0}, {sub::PaidUntil, QDateTime(QDate(2026, 12, 10), QTime())}}).isOk());
        }
    }

    HouseholdIndex index()
    {
        Result<HouseholdIndex> built = HouseholdIndex::build(f.db());
        EXPECT_TRUE(built.isOk()) << built.message().toStdString();
        return built ? *built : HouseholdIndex();
    }
    // Plans and journal queries name a household by this id. go() moves the database's current
    // record, so a caller that modifies a record afterwards must call go() again.
    qint64 idOf(int recNo)
    {
        f.db().go(recNo);
        return f.db().currentOrigin().record;
    }
    // Detect lets the tests hand in UTF-8 or GBK bytes. The bank mapping goes along for every
    // layout, though a statement that is not a bank's has no use for it.
    Statement statementOf(const QByteArray &bytes)
    {
        const Result<Sheet> sheet = readCsv(bytes, TextEncoding::Detect);
        EXPECT_TRUE(sheet.isOk());
        Result<Statement> s = readStatement(*sheet, kStatementToday, {bankMapping()});
        EXPECT_TRUE(s.isOk()) << s.message().toStdString();
        return s ? *s : Statement();
    }
    BookedReferences booked()
    {
        Result<BookedReferences> b = bookedReferences(f.db());
        EXPECT_TRUE(b.isOk()) << b.message().toStdString();
        return b ? *b : BookedReferences();
    }
    StatementPlan plan(const Statement &s)
    {
        return planStatement(s, index(), FeeBook::standardOnly(Money::fromYuan(30)), booked(), kStatementToday);
    }
    Result<PostedStatement> post(const StatementPlan &p) { return postStatement(f.db(), p, index(), f.actor()); }

    SubscriberFixture f;
};

} // namespace

TEST_F(StatementImport, RowsMatchByNumberOrByNameAndAddress)
{
    const HouseholdIndex households = index();
    // Payer and remark are both searched. 赵六 is found with the name in one and the address in the
    // other, while 阿明, who is no subscriber, does not hinder the match of 王五 in the remark. Number
    // 999 belongs to no household here, so that row stays unmatched.
    const struct {
        const char *payer;
        const char *remark;
        int recNo; // 0: unmatched
        MatchedBy by;
    } cases[] = {
        {"oUpF8uMu", "有线电视收视费 用户编号001", kZhang, MatchedBy::Number},
        {"", "李四 西村二组", kLi, MatchedBy::NameAndAddress},
        {"阿明", "王五东庄一组7号", kWang, MatchedBy::NameAndAddress},
        {"赵六", "东庄一组 全年", kZhao, MatchedBy::NameAndAddress},
        {"", "张三 西村二组", kZhang2, MatchedBy::NameAndAddress},
        {"", "张三", 0, MatchedBy::None},          // two households of that name
        {"", "张三 东庄一组", kZhang, MatchedBy::NameAndAddress}, // the one 张三 there
        {"", "001 002", 0, MatchedBy::None},       // two numbers
        {"", "编号999 交30元", 0, MatchedBy::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.remark);
        const StatementRow row{.payer = QString::fromUtf8(c.payer), .remark = QString::fromUtf8(c.remark)};
        const HouseholdIndex::Match m = households.match(row);
        // 0 stands for no household, which no record number used here equals, so one comparison
        // covers both outcomes.
        EXPECT_EQ(m.household ? m.household->recNo : 0, c.recNo);
        EXPECT_EQ(m.by, c.by);
    }
}

TEST_F(StatementImport, PostingTheAcceptedRowsAndAgainPostsNothing)
{
    const Statement s = statementOf(utf8(wechatMerchantBill()));
    StatementPlan p = plan(s);
    // The bill also has a refund and two summary lines; these do not become rows of the plan.
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].household, idOf(kZhang));
    EXPECT_EQ(p.rows[0].months, 1); // 30.00 at 30
    EXPECT_EQ(p.rows[1].household, idOf(kLi));
    EXPECT_EQ(p.rows[1].months, 1); // 45.50 at 30, cut toward zero
    EXPECT_EQ(p.count(ImportState::ToPost), 2);

    const Result<PostedStatement> posted = post(p);
    ASSERT_TRUE(posted.isOk()) << posted.message().toStdString();
    EXPECT_EQ(posted->payments, 2);
    // 3000 + 4550 fen.
    EXPECT_EQ(posted->total.fen(), 7550);

    const SubscriberRecord li = f.record(kLi);
    EXPECT_EQ(li.arrears.fen(), 6000 - 4550); // the whole amount comes off the arrears
    // One month on from 10 December 2026. The 15.50 left over after a month at 30 moves the date
    // no further.
    EXPECT_EQ(li.paidUntil.date(), QDate(2027, 1, 10));
    EXPECT_EQ(li.paymentDate, QDateTime(QDate(2027, 1, 4), QTime(9, 40, 5))); // the statement's time
    const Result<std::vector<JournalEntry>> journal = journalOfHousehold(f.db(), idOf(kLi));
    ASSERT_TRUE(journal.isOk());
    ASSERT_EQ(journal->size(), 1u);
    EXPECT_EQ(journal->front().amount.fen(), 4550);
    // Looks the payment up the other way round, from the provider's order number to the journal
    // entry, and must reach the same entry as the household's own journal.
    const Result<std::vector<qint64>> withReference =
        entriesWithReference(f.db(), kMethodWechat, QStringLiteral("4200000001202701049876543210"));
    ASSERT_TRUE(withReference.isOk());
    EXPECT_EQ(*withReference, std::vector<qint64>{journal->front().id});
    // The provider's takings of the day, for the day's closing.
    const Result<std::map<QString, Money>> totals = statementTotals(f.db(), QDate(2027, 1, 4));
    ASSERT_TRUE(totals.isOk());
    EXPECT_EQ(totals->at(kMethodWechat).fen(), 7550);

    // The same statement again: every row is booked, nothing is posted.
    StatementPlan again = plan(s);
    // Both references are now in the books that plan() reads, so neither row is left to post.
    EXPECT_EQ(again.count(ImportState::Booked), 2);
    // After this call a booked row carries the household its payment went to and a reason that
    // names it.
    ASSERT_TRUE(describeBookedRows(f.db(), again).isOk());
    EXPECT_EQ(again.rows[1].household, idOf(kLi));
    EXPECT_TRUE(again.rows[1].why.contains(QStringLiteral("李四")));
    const Result<PostedStatement> none = post(again);
    ASSERT_TRUE(none.isOk());
    EXPECT_EQ(none->payments, 0);
    EXPECT_EQ(f.record(kLi).arrears.fen(), 6000 - 4550);

    // A plan made before the first posting is refused whole rather than posted twice.
    const Result<PostedStatement> stale = post(p);
    EXPECT_EQ(stale.code(), StatusCode::RefusedInput);
    // 6000 - 3000 from the first posting; a second one would have brought it to 0.
    EXPECT_EQ(f.record(kZhang).arrears.fen(), 3000);
}

TEST_F(StatementImport, BothAlipayBillsBookThePaymentOnce)
{
    ASSERT_TRUE(post(plan(statementOf(gbkBytes(alipayTradeBill())))).isOk());
    // Planned after the first bill is posted. The account bill gives the payment under the same
    // reference, 2027010422001400001, and that makes it Booked.
    const StatementPlan account = plan(statementOf(gbkBytes(alipayAccountBill())));
    ASSERT_EQ(account.rows.size(), 1u);
    EXPECT_EQ(account.rows[0].state, ImportState::Booked);
    // 6000 - 6000. Booking the second bill too would give -6000, and the 20.00 refund in the trade
    // bill does not raise the arrears again.
    EXPECT_EQ(f.record(kLi).arrears.fen(), 0);
}

TEST_F(StatementImport, ARowRepeatedInTheFileIsPostedOnce)
{
    QString bill = wechatMerchantBill();
    const qsizetype second = bill.indexOf(QStringLiteral("`2027-01-04 09:40:05"));
    const qsizetype end = bill.indexOf(QStringLiteral("\r\n"), second) + 2;
    bill.insert(end, bill.mid(second, end - second));
    const StatementPlan p = plan(statementOf(utf8(bill)));
    ASSERT_EQ(p.rows.size(), 3u);
    // Nothing is in the books yet: a reference met earlier in the same statement counts as booked
    // too, and the reason points to the line that came first.
    EXPECT_EQ(p.rows[2].state, ImportState::Booked);
    EXPECT_TRUE(p.rows[2].why.contains(QStringLiteral("第3行")));
    ASSERT_TRUE(post(p).isOk());
    EXPECT_EQ(f.record(kLi).arrears.fen(), 6000 - 4550);
}

TEST_F(StatementImport, UnmatchedRowsArePairedByHand)
{
    StatementPlan p = plan(statementOf(utf8(wechatAppBill())));
    ASSERT_EQ(p.rows.size(), 1u);
    unpairRow(p, 0); // the operator takes the match back
    EXPECT_EQ(p.rows[0].state, ImportState::Unmatched);
    const HouseholdIndex households = index();
    // The search text is part of an address. Of the three households in 东庄一组 just 王五 lives at 7号,
    // so one is found.
    const std::vector<const IndexedHousehold *> found = households.search(QStringLiteral("东庄一组7"), 10);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(pairRow(p, 0, *found[0], FeeBook::standardOnly(Money::fromYuan(30))).isOk());
    EXPECT_EQ(p.rows[0].by, MatchedBy::Hand);
    ASSERT_TRUE(post(p).isOk());
    // 6000 - 2000. The 20.00 does not reach a month at 30, yet it is posted and comes off the
    // arrears.
    EXPECT_EQ(f.record(kWang).arrears.fen(), 4000);
}

TEST_F(StatementImport, AHouseholdWithoutAPaidUntilDateWaitsInTheUnmatchedQueue)
{
    f.db().go(kLi);
    // go(kLi) above chose the record that this changes. An empty date leaves nothing to count the
    // paid months from.
    ASSERT_TRUE(f.db().modify({{sub::PaidUntil, emptyDate()}}).isOk());
    StatementPlan p = plan(statementOf(utf8(wechatMerchantBill())));
    EXPECT_EQ(p.rows[0].state, ImportState::ToPost);
    // The name and address still fit 李四; the row is held back for the missing date, and the reason
    // has to say so.
    EXPECT_EQ(p.rows[1].state, ImportState::Unmatched);
    EXPECT_TRUE(p.rows[1].why.contains(QStringLiteral("收视结止"))) << p.rows[1].why.toStdString();
    // The rest of the statement still posts.
    ASSERT_TRUE(post(p).isOk());
    EXPECT_EQ(f.record(kZhang).arrears.fen(), 3000);
}

TEST_F(StatementImport, AHouseholdThatPaysNothingByTheMonthTakesNoStatementPayment)
{
    // A standard fee of zero: an amount cannot be turned into months by it.
    const FeeBook free = FeeBook::standardOnly(Money());
    const HouseholdIndex households = index();
    StatementPlan p = planStatement(statementOf(utf8(wechatMerchantBill())), households, free, booked(), kStatementToday);
    EXPECT_EQ(p.count(ImportState::Unmatched), 2);
    EXPECT_FALSE(p.rows[0].why.isEmpty());
    // Pairing by hand is no way round the rule; pairRow refuses the household as well.
    EXPECT_EQ(pairRow(p, 0, *households.byId(idOf(kZhao)), free).code(), StatusCode::RefusedInput);
}

TEST_F(StatementImport, ARefusedStatementPostsNothing)
{
    Statement s = statementOf(utf8(wechatMerchantBill()));
    // Adds a refusal to a statement whose two payments are good, to show that one refused row
    // holds back the others.
    s.refused.push_back({7, QStringLiteral("金额“1.001”多于两位小数")});
    const StatementPlan p = plan(s);
    EXPECT_TRUE(p.rows.empty());
    // Posting a plan without rows succeeds and changes nothing.
    ASSERT_TRUE(post(p).isOk());
    EXPECT_EQ(f.record(kZhang).arrears.fen(), 6000);
}

TEST_F(StatementImport, APaymentReversedSinceGoesBackToTheUnmatchedQueue)
{
    ASSERT_TRUE(post(plan(statementOf(utf8(wechatMerchantBill())))).isOk());
    const Result<std::vector<JournalEntry>> journal = journalOfHousehold(f.db(), idOf(kLi));
    ASSERT_TRUE(journal.isOk() && journal->size() == 1);
    // The reversal adds to the books and the reference stays known there, so the next plan must
    // tell a reversed payment from a standing one.
    ASSERT_TRUE(reversePayment(f.db(), journal->front().id, QStringLiteral("记错了户"), f.actor()).isOk());

    StatementPlan again = plan(statementOf(utf8(wechatMerchantBill())));
    ASSERT_TRUE(describeBookedRows(f.db(), again).isOk());
    EXPECT_EQ(again.rows[0].state, ImportState::Booked);
    // The remark still names 李四, yet the row is not matched to that household again by itself: an
    // operator decides where it goes.
    EXPECT_EQ(again.rows[1].state, ImportState::Unmatched);
    // The temporary index lives to the end of the full expression, so a pointer into it holds
    // through the pairRow call.
    ASSERT_TRUE(pairRow(again, 1, *index().byId(idOf(kWang)), FeeBook::standardOnly(Money::fromYuan(30))).isOk());
    // The reference may be posted a second time because its first entry was reversed. The other
    // row is still Booked and is passed over.
    ASSERT_TRUE(post(again).isOk());
    EXPECT_EQ(f.record(kWang).arrears.fen(), 6000 - 4550);
}

TEST_F(StatementImport, ADayTotalBeyondWhatAnAmountHoldsIsLeftForTheClosingToTake)
{
    // Forty transfers of 3,300 yuan on one day, 132,000 yuan in all, and one the day before.
    Statement s{.layout = StatementLayout::Bank, .method = kMethodBank};
    const QDateTime day(QDate(2027, 1, 4), QTime(10, 0));
    const QStringList numbers{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"), QStringLiteral("009"),
                              QStringLiteral("004")};
    // The five numbers take turns, so each household gets eight transfers, 26,400 yuan. Each
    // amount fits by itself; just the sum of the day is too large.
    for (int i = 0; i < 40; ++i)
        s.payments.push_back({.line = i + 2, .time = day, .amount = Money::fromYuan(3300),
                              .reference = QStringLiteral("B%1").arg(i), .remark = numbers[i % 5]});
    s.payments.push_back({.line = 42, .time = day.addDays(-1), .amount = Money::fromYuan(30),
                          .reference = QStringLiteral("C1"), .remark = QStringLiteral("用户编号003")});
    const Result<PostedStatement> posted = post(plan(s));
    ASSERT_TRUE(posted.isOk()) << posted.message().toStdString();
    // A total that cannot be noted does not stop the payments: all 41 are posted, and the day is
    // handed back in unnotedDays.
    EXPECT_EQ(posted->payments, 41);
    EXPECT_EQ(posted->unnotedDays, std::vector<QDate>{day.date()});
    // No partial sum is stored for that day, while the day before keeps its total of 30.00.
    EXPECT_TRUE(statementTotals(f.db(), day.date())->empty());
    EXPECT_EQ(statementTotals(f.db(), day.date().addDays(-1))->at(kMethodBank).fen(), 3000);
}
