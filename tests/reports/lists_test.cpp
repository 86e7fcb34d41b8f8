/*
 * Checks which subscribers each kind of list selects, in what order and with which fields, along
 * with the year entry and payment log helpers that go with the lists. The fixture fills a database
 * from one table of subscribers under a fixed clock and leaves the cursor on record 3. From there
 * listed() builds a list file, opens it again and returns the names in it, so the tests compare
 * what was written to disk. A test that reads the list file directly has to call listed() first.
 */
#include "reports/lists.h"

#include "common/textconv.h"
#include "storage/layouts.h"
#include "subscribers/subscriberfixture.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

QDateTime at(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// With the clock fixed here, 李四's payment at 9:00 and 张三's at 8:00 both fall on today. The first
// equals the clock to the hour and must still count.
const QDateTime kNow = at(2009, 1, 5, 9);
const QString kTwoPayments = QStringLiteral("\r\n    2009年1月5日该户缴费:30元  经办人:操作员1"
                                            "\r\n    2009年1月5日该户缴费:10元  经办人:管理员");

// Row n of the table becomes record n + 1, because record 1 is the system record: 李四 is record 2
// and 孙八 is record 8.
struct Subscriber {
    const char *name;
    QDateTime paid;       // 交费日期; invalid: never paid
    const char *handler;  // 经办
    double yearTotal;     // 本年累交
    QDateTime paidUntil;  // 收视结止
};

// File order matters: the lists that keep it, and the sorts that must be stable.
const Subscriber kSubscribers[] = {
    {"李四", at(2009, 1, 5, 9), "管理员", 1, at(2009, 12, 31)},  // paid twice today
    {"周九", {}, "", 0, at(2009, 3, 1)},
    {"张三", at(2009, 1, 5, 8), "操作员1", 20, at(2009, 3, 1)},
    {"王五", at(2009, 1, 2), "操作员2", 0.5, at(2009, 1, 1)},
    {"赵六", at(2008, 12, 31), "管理员", 0, at(2008, 12, 31)},
    {"钱七", {}, "", 0, at(2010, 1, 1)},
    {"孙八", at(2008, 1, 5), "管理员", 2, {}},
};

class ListsTest : public ::testing::Test, public test::SubscriberFixture {
protected:
    ListsTest() : OfficeFixture(test::officeSettings(), kNow) {}

    void SetUp() override
    {
        // modify() writes to the record under the cursor, so the cursor has to be on record 1
        // before the next line.
        db().go(1); // the system record
        ASSERT_TRUE(db().modify({{sub::Rollover, at(2009, 1, 1)}}).isOk());
        int n = 0;
        for (const Subscriber &s : kSubscribers) {
            ++n;
            // Most values derive from n so that each record differs and can be worked out by hand.
            // For 钱七, n is 6: number 006, arrears 60, install fee 9, installed on 1 January 2006.
            FieldValues values{{sub::Name, QString::fromUtf8(s.name)},
                               {sub::UserNumber, QStringLiteral("00%1").arg(n)},
                               {sub::Address, QStringLiteral("东庄%1号").arg(n)},
                               {sub::Phone, qlonglong(13812345670 + n)},
                               {sub::Arrears, 10.0 * n},
                               {sub::InstallFee, 1.5 * n},
                               {sub::InstallDate, at(2000 + n, 1, 1)},
                               {sub::Remarks, n == 6 ? QStringLiteral("报停") : QString()},
                               {sub::YearTotal, s.yearTotal},
                               {sub::Handler, QString::fromUtf8(s.handler)}};
            // An invalid date is left out of the new record, so a subscriber who never paid has no
            // value in that field.
            if (s.paid.isValid())
                values.push_back({sub::PaymentDate, s.paid});
            if (s.paidUntil.isValid())
                values.push_back({sub::PaidUntil, s.paidUntil});
            ASSERT_TRUE(db().add(values).isOk());
        }
        db().go(2); // 李四 paid twice today: two log entries, one record
        ASSERT_TRUE(db().appendMemo(sub::PaymentLog, kTwoPayments).isOk());
        // Parks the cursor on 周九. listed() expects to find it on record 3 after a list has been
        // built, so a test that moves the cursor must bring it back first.
        db().go(3);
    }

    // The names in the list database, in its order; also checks its field list.
    QStringList listed(ListKind kind, int year = 0)
    {
        const Status built = buildList(db(), kind, listPath(), kNow, year);
        EXPECT_TRUE(built.isOk()) << built.message().toStdString();
        EXPECT_EQ(db().recNo(), 3) << "the current subscriber stays current";
        auto list = RecordDb::open(listPath());
        if (!list) {
            // An ASSERT macro can only be used in a function returning void, so the failure is
            // recorded by hand and an empty list returned.
            ADD_FAILURE() << list.message().toStdString();
            return {};
        }
        QStringList fieldNames;
        for (const FieldDef &f : (*list)->fields())
            fieldNames << f.name;
        // Compares names and their order, so a field moved to another column fails here too.
        EXPECT_EQ(fieldNames, listFields(kind));
        EXPECT_EQ((*list)->created(), kNow);
        const int nameField = (*list)->fieldNumber(QStringLiteral("用户名称"));
        QStringList names;
        for ((*list)->first(); !(*list)->atEnd(); (*list)->skip())
            names << (*list)->text(nameField);
        return names;
    }

    QString listPath() const { return dir.file("xdqd.kvf"); }
};

QStringList u(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

} // namespace

TEST(ListFields, AsEachListShowsThem)
{
    const QStringList payments = u({"用户编号", "用户名称", "联系电话", "欠费金额", "初装费用", "收视结止", "经办"});
    EXPECT_EQ(listFields(ListKind::PaidToday), payments);
    EXPECT_EQ(listFields(ListKind::PaidThisMonth), payments);
    EXPECT_EQ(listFields(ListKind::PaidThisYear), payments);
    EXPECT_EQ(listFields(ListKind::PaidUntilYear),
              u({"用户编号", "用户名称", "欠费金额", "收视结止", "用户地址", "联系电话", "初装日期", "初装费用"}));
    EXPECT_EQ(listFields(ListKind::Subscribers), u({"用户编号", "用户名称", "欠费金额", "收视结止", "用户地址",
                                                    "联系电话", "初装日期", "初装费用", "备注"}));
}

TEST_F(ListsTest, SelectsAndOrdersAsEachListSays)
{
    // The yearly payment list goes by the year total and not by the payment date: 孙八 last paid in
    // 2008 but has a total of 2 and is listed, while 王五 paid on 2 January 2009 with a total of 0.5
    // and is not. The monthly list does go by the date and leaves 孙八 out, whose January was in
    // 2008.
    const struct {
        ListKind kind;
        // Matters for PaidUntilYear alone; the other rows pass 0. For PaidUntilYear a 0 must match
        // nobody, not even 孙八, who has no end date.
        int year;
        QStringList names;
    } cases[] = {
        // By 经办 in GBK order: 操作员1 < 操作员2 < 管理员.
        {ListKind::PaidToday, 0, u({"张三", "李四"})},
        {ListKind::PaidThisMonth, 0, u({"张三", "王五", "李四"})},
        {ListKind::PaidThisYear, 0, u({"李四", "张三", "孙八"})},
        // Earliest first; equal dates keep file order.
        {ListKind::PaidUntilYear, 2009, u({"王五", "周九", "张三", "李四"})},
        {ListKind::PaidUntilYear, 2008, u({"赵六"})},
        {ListKind::PaidUntilYear, 2011, {}},
        {ListKind::PaidUntilYear, 0, {}},
        {ListKind::Subscribers, 0, u({"李四", "周九", "张三", "王五", "赵六", "钱七", "孙八"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(listed(c.kind, c.year), c.names) << int(c.kind) << " " << c.year;
}

TEST_F(ListsTest, ListKeepsTheValuesOfItsFields)
{
    // Builds the file that the rest of the test reads.
    ASSERT_EQ(listed(ListKind::Subscribers).size(), 7);
    auto list = RecordDb::open(listPath());
    ASSERT_TRUE(list.isOk());
    (*list)->go(6); // 钱七
    // The list holds no system record, so 钱七 is its sixth record although he is the seventh in the
    // subscriber database.
    EXPECT_EQ((*list)->text(1), QStringLiteral("006"));
    EXPECT_EQ((*list)->text(2), QStringLiteral("钱七"));
    EXPECT_DOUBLE_EQ((*list)->number(3), 60);
    EXPECT_EQ((*list)->date(4), at(2010, 1, 1));
    EXPECT_EQ((*list)->text(5), QStringLiteral("东庄6号"));
    EXPECT_EQ((*list)->value(6).toLongLong(), 13812345676);
    EXPECT_EQ((*list)->date(7), at(2006, 1, 1));
    EXPECT_DOUBLE_EQ((*list)->number(8), 9);
    EXPECT_EQ((*list)->text(9), QStringLiteral("报停"));
    // 13812345676 does not fit in 32 bits, so the phone number must keep its 64-bit type in the
    // list.
    EXPECT_EQ((*list)->field(6).type, FieldType::Int64);
}

TEST_F(ListsTest, EachListReplacesTheLastOne)
{
    // Seven rows are written first and then a year that matches nobody. Rows left over from the
    // first list would show up in the second.
    ASSERT_EQ(listed(ListKind::Subscribers).size(), 7);
    EXPECT_TRUE(listed(ListKind::PaidUntilYear, 1999).isEmpty());
}

TEST_F(ListsTest, AllListNeedsOneYuanPaidThisYear)
{
    // The limit is not a bare comparison with 1: 0.99999f lies below it and must be listed, while
    // 0.994f must not. Rounded to two decimals they are 1.00 and 0.99.
    const struct {
        double total;
        bool listed;
    } cases[] = {{0, false}, {0.5, false}, {0.99, false}, {double(0.994f), false}, {double(0.99999f), true}, {1, true}, {double(1.0000001f), true},
                 {36, true}};
    for (const auto &c : cases) {
        db().go(2);
        ASSERT_TRUE(db().modify({{sub::YearTotal, c.total}}).isOk());
        // Back to record 3, which listed() checks for.
        db().go(3);
        EXPECT_EQ(listed(ListKind::PaidThisYear).contains(QStringLiteral("李四")), c.listed) << c.total;
    }
}

TEST(PaidUntilYear, TakesTheEntryAsAWholeNumber)
{
    // Blanks around the number are ignored and a fraction is cut off, not rounded, so 2009.9 gives
    // 2009. Text that is not a number as a whole, or one too large for an int such as 1e20, gives
    // 0. A negative number passes through.
    const struct {
        const char *entry;
        int year;
    } cases[] = {{"2009", 2009}, {" 2010 ", 2010}, {"2009.9", 2009}, {"", 0},
                 {"abc", 0},     {"2009年", 0},   {"1e20", 0},       {"-5", -5}};
    for (const auto &c : cases)
        EXPECT_EQ(paidUntilYear(QString::fromUtf8(c.entry)), c.year) << c.entry;
}

TEST(PaidUntilYear, AsksForTheYear)
{
    test::ScriptedPrompts prompts;
    prompts.expectInput(kPaidUntilPrompt, kPaidUntilTitle, {true, QStringLiteral("2009")});
    EXPECT_EQ(askPaidUntilYear(prompts), 2009);
    prompts.expectInput(kPaidUntilPrompt, kPaidUntilTitle, {true, QStringLiteral("下一年")});
    EXPECT_EQ(askPaidUntilYear(prompts), 0);
    // Cancelling gives no value even though the box holds a valid year. That differs from 0, which
    // stands for an entry that was confirmed but is not a year.
    prompts.expectInput(kPaidUntilPrompt, kPaidUntilTitle, {false, QStringLiteral("2009")});
    EXPECT_EQ(askPaidUntilYear(prompts), std::nullopt);
    // Spells the prompt out instead of using its constant, so a change to the wording is noticed.
    EXPECT_EQ(prompts.shown().front(), QStringLiteral("input: ") + kPaidUntilTitle + QStringLiteral(" / ")
                                           + QStringLiteral("比如要查寻收视费交至2009年任一月份的用户,请填2009"));
}

TEST_F(ListsTest, PaymentLogOfTheCurrentSubscriber)
{
    db().go(2);
    EXPECT_EQ(*paymentLogText(db()), kTwoPayments);
    // Record 3 has no log and gets a fixed notice instead of an empty text.
    db().go(3);
    EXPECT_EQ(*paymentLogText(db()), QStringLiteral("\r\n\r\n\r\n             该户目前没有缴费记录"));
}
