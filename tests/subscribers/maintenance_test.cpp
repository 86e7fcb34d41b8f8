/*
 * Checks the rules that add, modify and delete subscribers against a fixture database whose record
 * 1 is the system record, so subscribers start at record 2. A form goes in together with the
 * files, the village registry and an actor, and the EditResult that comes back holds the outcome,
 * the notice to show and the box at fault. The tests then read the database again, because a
 * refusal must leave it as it was. Add appends a record, while modify and delete act on the
 * current record, so a go() to the right record has to come first.
 */
#include "subscribers/maintenance.h"

#include "common/textconv.h"
#include "subscribers/subscriberfixture.h"

using namespace vendrel;

namespace {

// A form that add accepts as it stands, so a test can spoil one box and put the result down to
// that box. Two values behave differently between the rules: the arrears of 36 are ignored by add
// but stored by modify, and the remark contains 报停, which add stores but modify refuses as a new
// remark on a household that is not suspended.
SubscriberForm fullForm()
{
    SubscriberForm form;
    form.name = QStringLiteral("李明");
    // The village stands inside a longer address: 东庄 between 城关镇 and 三组 is enough to match the
    // registry.
    form.address = QStringLiteral("城关镇东庄三组");
    form.phone = QStringLiteral("03711234567");
    // Kept as text, so the leading zeros survive, unlike the one of the phone.
    form.userNumber = QStringLiteral("0012");
    form.installFee = QStringLiteral("120.5");
    form.installDate = QStringLiteral("20020101");
    form.paidUntil = QStringLiteral("2008年12月31日");
    form.arrears = QStringLiteral("36");
    form.remarks = QStringLiteral("报停待查");
    return form;
}

// gtest builds a new object of this class for each test, so records added by one test are not
// there in the next and record numbers can be written down as constants.
class Maintenance : public ::testing::Test {
protected:
    // Without these two names no form could pass, since add and modify both refuse an address that
    // contains no registered village.
    void SetUp() override { f.registerVillages({QStringLiteral("东庄"), QStringLiteral("西庄")}); }
    test::SubscriberFixture f;
};

} // namespace

// One add of the full form, read back field by field to show how box text becomes a stored type:
// 120.5 turns into a number, and 20020101 and 2008年12月31日 both turn into dates. Fields without a
// box on the form must start out empty.
TEST_F(Maintenance, AddWritesTheBoxesAndAnEmptyRolloverDate)
{
    const EditResult r = addSubscriber(f.db(), fullForm(), f.files, f.registry(), f.actor());
    // Fatal on failure, because record 2 read below exists only after a successful add; the notice
    // text then tells which rule refused.
    ASSERT_EQ(r.outcome, EditOutcome::Written) << r.notice.text.toStdString();
    EXPECT_EQ(r.notice.text, QStringLiteral("添加成功!"));
    EXPECT_EQ(r.notice.title, QStringLiteral("恭喜："));

    RecordDb &db = f.db();
    ASSERT_EQ(db.recordCount(), 2);
    db.go(2);
    EXPECT_EQ(db.text(sub::Name), QStringLiteral("李明"));
    EXPECT_EQ(db.text(sub::Address), QStringLiteral("城关镇东庄三组"));
    EXPECT_EQ(db.value(sub::Phone).toLongLong(), 3711234567LL); // an integer: the leading zero goes
    EXPECT_EQ(db.text(sub::UserNumber), QStringLiteral("0012"));
    EXPECT_DOUBLE_EQ(db.number(sub::InstallFee), 120.5);
    EXPECT_EQ(db.date(sub::InstallDate).date(), QDate(2002, 1, 1));
    EXPECT_EQ(db.date(sub::PaidUntil).date(), QDate(2008, 12, 31));
    EXPECT_DOUBLE_EQ(db.number(sub::Arrears), 0); // the arrears box is never read when adding
    EXPECT_EQ(db.text(sub::Remarks), QStringLiteral("报停待查")); // adding does not look at the remarks
    // A missing date is stored as a valid date-time that isEmptyDate recognises, not as a null
    // value. The next check pins that down: isValid() alone cannot tell whether a date was set.
    EXPECT_TRUE(isEmptyDate(db.date(sub::Rollover)));
    EXPECT_TRUE(db.value(sub::Rollover).toDateTime().isValid());
    EXPECT_EQ(db.text(sub::PaymentLog), QString());
}

// Blank boxes are no error: the phone becomes 0 and the dates become empty dates. User numbers
// need not be unique either, so the second add of the same form succeeds and lands at record 3.
TEST_F(Maintenance, AddTakesEmptyBoxesAsEmptyValuesAndRepeatedUserNumbers)
{
    SubscriberForm form;
    form.name = QStringLiteral("王五");
    form.address = QStringLiteral("西庄");
    form.userNumber = QStringLiteral("7");
    ASSERT_EQ(addSubscriber(f.db(), form, f.files, f.registry(), f.actor()).outcome, EditOutcome::Written);
    ASSERT_EQ(addSubscriber(f.db(), form, f.files, f.registry(), f.actor()).outcome, EditOutcome::Written);
    f.db().go(3);
    EXPECT_EQ(f.db().text(sub::UserNumber), QStringLiteral("7"));
    EXPECT_EQ(f.db().value(sub::Phone).toLongLong(), 0);
    EXPECT_TRUE(isEmptyDate(f.db().date(sub::InstallDate)));
    EXPECT_TRUE(isEmptyDate(f.db().date(sub::PaidUntil)));
}

// Different spellings must end in one stored value: 0371-6123456 and (0371) 612 3456 both lose
// their separators, give 03716123456 and are stored as the integer 3716123456. Full-width brackets
// count as separators too, and months and days may have a single digit.
TEST_F(Maintenance, PhoneSeparatorsAreDroppedAndDatesTakeDashesAndSlashes)
{
    const struct {
        const char *phone, *installDate;
        qlonglong storedPhone;
        QDate storedDate;
    } cases[] = {
        {"0371-6123456", "2026-03-05", 3716123456LL, QDate(2026, 3, 5)},
        {"(0371) 612 3456", "2026/3/5", 3716123456LL, QDate(2026, 3, 5)},
        {"（0371）6123456", "20260305", 3716123456LL, QDate(2026, 3, 5)},
        {" 139 1234 5678 ", "2026年3月5日", 13912345678LL, QDate(2026, 3, 5)},
        // The ends of the range an operator may type (today is 2009-01-05).
        {"1", "19000101", 1, QDate(1900, 1, 1)},
        {"2", "20590105", 2, QDate(2059, 1, 5)},
    };
    // Starts at the system record and is raised before each go(), so the first case is read at
    // record 2. The fatal check on the outcome keeps it in step, since a refused add would leave
    // no record for its case.
    int record = 1;
    for (const auto &c : cases) {
        SubscriberForm form = fullForm();
        form.phone = QString::fromUtf8(c.phone);
        form.installDate = QString::fromUtf8(c.installDate);
        const EditResult r = addSubscriber(f.db(), form, f.files, f.registry(), f.actor());
        ASSERT_EQ(r.outcome, EditOutcome::Written) << c.phone << ": " << r.notice.text.toStdString();
        f.db().go(++record);
        EXPECT_EQ(f.db().value(sub::Phone).toLongLong(), c.storedPhone) << c.phone;
        EXPECT_EQ(f.db().date(sub::InstallDate).date(), c.storedDate) << c.installDate;
    }
}

// All refusals run against the same database, and the record count is taken once at the end, so a
// single wrong write by any case shows up there.
TEST_F(Maintenance, AddRefusesWithoutWriting)
{
    // Each change spoils one box of an otherwise acceptable form. Several cases sit just past a
    // limit: eleven Chinese characters take 22 bytes in GBK where the name holds 20, the long
    // phone has 20 digits where 18 are allowed, and 2059-1-6 is one day beyond fifty years from
    // the clock's 2009-01-05.
    struct Case {
        const char *what;
        std::function<void(SubscriberForm &)> change;
        EditOutcome outcome;
        QString message;
        int field; // the box at fault
    } cases[] = {
        {"empty name", [](SubscriberForm &x) { x.name.clear(); }, EditOutcome::EmptyName, QStringLiteral("姓名不能没有吧"), sub::Name},
        {"no village", [](SubscriberForm &x) { x.address = QStringLiteral("北关"); }, EditOutcome::VillageNotRegistered,
         QStringLiteral("检测到即将加入的用户所在村名没有被注册，请先注册好村名"), sub::Address},
        {"village split by a blank", [](SubscriberForm &x) { x.address = QStringLiteral("东 庄"); }, EditOutcome::VillageNotRegistered,
         QStringLiteral("检测到即将加入的用户所在村名没有被注册，请先注册好村名"), sub::Address},
        {"bad date", [](SubscriberForm &x) { x.installDate = QStringLiteral("2002-13-01"); }, EditOutcome::Refused,
         QStringLiteral("“初装日期”栏的日期无法识别，请按\"20020101\"、\"2002-1-1\"、\"2002/1/1\"或“2002年1月1日”的格式填写"), sub::InstallDate},
        {"impossible date", [](SubscriberForm &x) { x.paidUntil = QStringLiteral("20020230"); }, EditOutcome::Refused,
         QStringLiteral("“收视截止”栏的日期无法识别，请按\"20020101\"、\"2002-1-1\"、\"2002/1/1\"或“2002年1月1日”的格式填写"), sub::PaidUntil},
        {"bad fee", [](SubscriberForm &x) { x.installFee = QStringLiteral("一百"); }, EditOutcome::Refused,
         QStringLiteral("“初装费”栏只能填一个数"), sub::InstallFee},
        {"phone with letters", [](SubscriberForm &x) { x.phone = QStringLiteral("0371-12345六7"); }, EditOutcome::Refused,
         QStringLiteral("“电话”栏只能填数字(可以带空格、横线或括号，最多18位数字)"), sub::Phone},
        {"phone too long", [](SubscriberForm &x) { x.phone = QStringLiteral("1234567890-1234567890"); }, EditOutcome::Refused,
         QStringLiteral("“电话”栏只能填数字(可以带空格、横线或括号，最多18位数字)"), sub::Phone},
        {"name too long", [](SubscriberForm &x) { x.name = QStringLiteral("一二三四五六七八九十壹"); }, EditOutcome::Refused,
         QStringLiteral("“姓名”栏的内容过长(最多20个字节，即10个汉字)"), sub::Name},
        {"not GBK", [](SubscriberForm &x) { x.remarks = QStringLiteral("\U0001F600"); }, EditOutcome::Refused,
         QStringLiteral("“备注”栏中有无法保存的字符，请改一改"), sub::Remarks},
        {"NUL in the name", [](SubscriberForm &x) { x.name = QStringLiteral("李明") + QChar(0); }, EditOutcome::Refused,
         QStringLiteral("“姓名”栏中有无法保存的字符，请改一改"), sub::Name},
        {"tab in the user number", [](SubscriberForm &x) { x.userNumber = QStringLiteral("00\t12"); }, EditOutcome::Refused,
         QStringLiteral("“用户编号”栏中有无法保存的字符，请改一改"), sub::UserNumber},
        {"C1 control in the name", [](SubscriberForm &x) { x.name = QStringLiteral("李\u0085明"); }, EditOutcome::Refused,
         QStringLiteral("“姓名”栏中有无法保存的字符，请改一改"), sub::Name},
        {"paid until the year 9", [](SubscriberForm &x) { x.paidUntil = QStringLiteral("00090310"); }, EditOutcome::Refused,
         QStringLiteral("“收视截止”栏的日期只能在1900年1月1日到2059年1月5日之间，请检查年份"), sub::PaidUntil},
        {"installed before 1900", [](SubscriberForm &x) { x.installDate = QStringLiteral("1899年12月31日"); },
         EditOutcome::Refused, QStringLiteral("“初装日期”栏的日期只能在1900年1月1日到2059年1月5日之间，请检查年份"),
         sub::InstallDate},
        {"paid until more than 50 years ahead", [](SubscriberForm &x) { x.paidUntil = QStringLiteral("2059-1-6"); },
         EditOutcome::Refused, QStringLiteral("“收视截止”栏的日期只能在1900年1月1日到2059年1月5日之间，请检查年份"),
         sub::PaidUntil},
    };
    for (const Case &c : cases) {
        // A new form per case, so that the fault of one case does not carry over into the next.
        SubscriberForm form = fullForm();
        c.change(form);
        const EditResult r = addSubscriber(f.db(), form, f.files, f.registry(), f.actor());
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(r.notice.text, c.message) << c.what;
        EXPECT_EQ(r.field, c.field) << c.what;
    }
    // The table does not compare icon and title, so the form with nothing filled in is used to
    // check them.
    const EditResult empty = addSubscriber(f.db(), {}, f.files, f.registry(), f.actor());
    EXPECT_EQ(empty.notice.icon, PromptIcon::Error);
    EXPECT_EQ(empty.notice.title, QStringLiteral("错误询问："));
    // Only the system record is left, so neither the table's cases nor the empty form added
    // anything.
    EXPECT_EQ(f.db().recordCount(), 1);
}

// The form carries nine fields. The year total, the rollover date and the payment log lie outside
// them, so they are filled in directly first and must come through the modify unchanged.
TEST_F(Maintenance, ModifyWritesFieldsOneToNineAndKeepsTheRest)
{
    f.addHouseholds({{.name = QStringLiteral("张三"), .address = QStringLiteral("东庄"), .remarks = QStringLiteral("开通")}});
    RecordDb &db = f.db();
    // Modify takes no record number: it changes whichever record is current, here the household
    // just added after the system record.
    db.go(2);
    ASSERT_TRUE(db.modify({{sub::YearTotal, 60.0}, {sub::Rollover, QDateTime(QDate(2008, 12, 1), QTime(0, 0))}}).isOk());
    ASSERT_TRUE(db.appendMemo(sub::PaymentLog, QStringLiteral("\r\n    2008年12月1日该户缴费:60元  经办人:管理员")).isOk());

    SubscriberForm form = fullForm();
    form.remarks = QStringLiteral("已开通"); // a remark that already held 开通 may keep it
    const EditResult r = modifySubscriber(f.db(), form, f.files, f.registry(), f.actor());
    ASSERT_EQ(r.outcome, EditOutcome::Written) << r.notice.text.toStdString();
    EXPECT_EQ(r.notice.text, QStringLiteral("修改成功!"));
    EXPECT_EQ(r.notice.title, QStringLiteral("请放心："));

    // The modify must leave the cursor on the changed record; the reads below depend on it, as no
    // go() comes between.
    ASSERT_EQ(db.recNo(), 2);
    EXPECT_EQ(db.text(sub::Name), QStringLiteral("李明"));
    // Unlike add, modify does store the arrears box.
    EXPECT_DOUBLE_EQ(db.number(sub::Arrears), 36);
    EXPECT_EQ(db.text(sub::Remarks), QStringLiteral("已开通"));
    EXPECT_EQ(db.date(sub::PaidUntil).date(), QDate(2008, 12, 31));
    EXPECT_DOUBLE_EQ(db.number(sub::YearTotal), 60);
    EXPECT_EQ(db.date(sub::Rollover).date(), QDate(2008, 12, 1));
    EXPECT_EQ(db.text(sub::PaymentLog), QStringLiteral("\r\n    2008年12月1日该户缴费:60元  经办人:管理员"));
}

// Refusals come from two sides: the state of the current record (suspended, the system record,
// none at all) and the contents of the form. The stored remark decides whether a household counts
// as suspended, so record 3 is refused whatever the form says, while the remark in the form
// decides whether someone tries to suspend or reopen through that box.
TEST_F(Maintenance, ModifyRefusesWithoutWriting)
{
    // These become records 2 and 3, which makes 4 the first position past the end. The remark
    // 2008年报停 shows that 报停 is found inside a longer text.
    f.addHouseholds({{QStringLiteral("张三"), QStringLiteral("东庄")},
                     {.name = QStringLiteral("赵六"), .address = QStringLiteral("西庄"), .remarks = QStringLiteral("2008年报停")}});
    struct Case {
        const char *what;
        int record;
        std::function<void(SubscriberForm &)> change;
        EditOutcome outcome;
        Notice notice;
        // Stays 0 where the record itself is refused and no box is to blame.
        int field = 0; // the box at fault
    } cases[] = {
        {"suspended", 3, [](SubscriberForm &) {}, EditOutcome::Suspended,
         {QStringLiteral("该户已经报停目前无法修改"), PromptIcon::None, QStringLiteral("报歉:")}},
        {"suspend by remarks", 2, [](SubscriberForm &x) { x.remarks = QStringLiteral("今日报停"); },
         EditOutcome::RemarksRefused, {QStringLiteral("用此种方式报停无效"), PromptIcon::None, {}}, sub::Remarks},
        {"reopen by remarks", 2, [](SubscriberForm &x) { x.remarks = QStringLiteral("开通"); },
         EditOutcome::RemarksRefused, {QStringLiteral("用此种方式开通无效"), PromptIcon::None, {}}, sub::Remarks},
        {"empty name", 2, [](SubscriberForm &x) { x.name.clear(); }, EditOutcome::EmptyName,
         {QStringLiteral("姓名不能没有吧"), PromptIcon::Error, QStringLiteral("错误询问：")}, sub::Name},
        {"no village", 2, [](SubscriberForm &x) { x.address = QStringLiteral("北关"); }, EditOutcome::VillageNotRegistered,
         {QStringLiteral("检测到即将修改的用户所在村名没有被注册，请先注册好村名"), PromptIcon::None, {}}, sub::Address},
        {"bad arrears", 2, [](SubscriberForm &x) { x.arrears = QStringLiteral("12元"); }, EditOutcome::Refused,
         {QStringLiteral("“欠费金额”栏只能填一个数"), PromptIcon::None, {}}, sub::Arrears},
        {"bad date", 2, [](SubscriberForm &x) { x.installDate = QStringLiteral("去年"); }, EditOutcome::Refused,
         {QStringLiteral("“初装日期”栏的日期无法识别，请按\"20020101\"、\"2002-1-1\"、\"2002/1/1\"或“2002年1月1日”的格式填写"), PromptIcon::None, {}}, sub::InstallDate},
        {"paid until the year 9", 2, [](SubscriberForm &x) { x.paidUntil = QStringLiteral("00090310"); }, EditOutcome::Refused,
         {QStringLiteral("“收视截止”栏的日期只能在1900年1月1日到2059年1月5日之间，请检查年份"), PromptIcon::None, {}},
         sub::PaidUntil},
        {"system record", 1, [](SubscriberForm &) {}, EditOutcome::Refused,
         {QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定要修改的用户"), PromptIcon::None, {}}},
        {"past the end", 4, [](SubscriberForm &) {}, EditOutcome::Refused,
         {QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定要修改的用户"), PromptIcon::None, {}}},
    };
    // The three columns are joined into one list, so a single comparison at the end covers all
    // records, the system record included.
    const QStringList before = f.column(sub::Name) + f.column(sub::Address) + f.column(sub::Remarks);
    for (const Case &c : cases) {
        f.db().go(c.record);
        SubscriberForm form = fullForm();
        // Replaces the remark of the full form, whose 报停 would itself be refused on record 2 and
        // hide the fault that a case is meant to show. 新装 contains neither of the two guarded
        // words.
        form.remarks = QStringLiteral("新装");
        c.change(form);
        const EditResult r = modifySubscriber(f.db(), form, f.files, f.registry(), f.actor());
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(r.notice.text, c.notice.text) << c.what;
        EXPECT_EQ(r.notice.icon, c.notice.icon) << c.what;
        EXPECT_EQ(r.notice.title, c.notice.title) << c.what;
        EXPECT_EQ(r.field, c.field) << c.what;
    }
    EXPECT_EQ(f.column(sub::Name) + f.column(sub::Address) + f.column(sub::Remarks), before);
}

// Deletes the last of two households and checks the names that remain. The empty first name
// belongs to the system record, which the column includes.
TEST_F(Maintenance, DeleteRemovesTheCurrentSubscriberOnly)
{
    f.addHouseholds({{QStringLiteral("张三"), QStringLiteral("东庄")},
                     {.name = QStringLiteral("赵六"), .address = QStringLiteral("西庄"), .remarks = QStringLiteral("报停")}});
    f.db().go(3); // suspended subscribers can be deleted too
    const EditResult r = deleteSubscriber(f.db(), {QStringLiteral("管理员"), f.clock.now()});
    ASSERT_EQ(r.outcome, EditOutcome::Written);
    EXPECT_EQ(r.notice.text, QStringLiteral("已删除!"));
    EXPECT_EQ(r.notice.icon, PromptIcon::Information);
    EXPECT_EQ(r.notice.title, QStringLiteral("告知："));
    EXPECT_EQ(f.column(sub::Name), (QStringList{QString(), QStringLiteral("张三")}));
}

// With no subscribers, record 1 is the system record and record 2 is already past the end. Both
// count as nothing selected, and the notice is the same for both.
TEST_F(Maintenance, DeleteNeverTakesTheSystemRecord)
{
    for (int record : {1, 2}) { // the system record, and past the end of a database without subscribers
        f.db().go(record);
        const EditResult r = deleteSubscriber(f.db(), {QStringLiteral("管理员"), f.clock.now()});
        EXPECT_EQ(r.outcome, EditOutcome::Refused);
        EXPECT_EQ(r.notice.text, QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定要删除的用户"));
    }
    EXPECT_EQ(f.db().recordCount(), 1);
}

// Each change lands with one journal entry naming who made it; a modify names
// every changed field with its old and new value, and one that changes nothing
// leaves none.
TEST_F(Maintenance, EachChangeIsJournaledWithItsFields)
{
    // A role other than the default of actor(), so the check on the entry shows that the name
    // passed in is the one journaled.
    const QString role = QStringLiteral("操作员2");
    SubscriberForm form = fullForm();
    // Modify would refuse the household as suspended if add had stored the 报停 of the full form.
    form.remarks.clear(); // not a suspended household
    ASSERT_EQ(addSubscriber(f.db(), form, f.files, f.registry(), f.actor(role)).outcome, EditOutcome::Written);
    form.address = QStringLiteral("城关镇西庄一组");
    // The add ignored the 36 in this box and stored 0, so the journal must show 0→40.5. The
    // comparison is made with the stored record, not with the form used before.
    form.arrears = QStringLiteral("40.5");
    f.db().go(2);
    ASSERT_EQ(modifySubscriber(f.db(), form, f.files, f.registry(), f.actor(role)).outcome, EditOutcome::Written);
    f.db().go(2);
    // The same form a second time: the outcome is still Written, but no entry may follow from it.
    ASSERT_EQ(modifySubscriber(f.db(), form, f.files, f.registry(), f.actor(role)).outcome, EditOutcome::Written); // nothing changes
    f.db().go(2);
    ASSERT_EQ(deleteSubscriber(f.db(), {role, f.clock.now()}).outcome, EditOutcome::Written);

    const Result<std::vector<JournalEntry>> entries = journalOfDay(f.db(), f.clock.now().date());
    ASSERT_TRUE(entries.isOk()) << entries.message().toStdString();
    // Four successful calls but three entries, in the order in which the changes were made; the
    // indexes below rely on that order.
    ASSERT_EQ(entries->size(), 3u);
    const JournalEntry &added = (*entries)[0], &modified = (*entries)[1], &deleted = (*entries)[2];
    EXPECT_EQ(added.kind, JournalKind::Add);
    EXPECT_EQ(added.name, QStringLiteral("李明"));
    EXPECT_EQ(added.role, role);
    EXPECT_EQ(modified.kind, JournalKind::Modify);
    // Only the address and the arrears appear, although the form held all nine fields.
    EXPECT_EQ(modified.detail, QStringLiteral("用户地址:城关镇东庄三组→城关镇西庄一组；欠费金额:0→40.5"))
        << modified.detail.toStdString();
    // Money is counted in fen, so 40.5 yuan are 4050.
    EXPECT_EQ(modified.arrearsAfter, Money::fromFen(4050));
    EXPECT_EQ(deleted.kind, JournalKind::Delete);
    EXPECT_EQ(deleted.userNumber, QStringLiteral("0012"));
    // The delete records the household as the modify left it, which is why the arrears are 4050
    // and not the 0 from the add.
    EXPECT_EQ(deleted.arrearsBefore, Money::fromFen(4050));
    // The household value stays the same from add to delete, so entries can be tied together even
    // after name or address has changed.
    EXPECT_EQ(added.household, deleted.household);
}
