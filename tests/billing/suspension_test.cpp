// Suspending and reopening: the date checks of the window's boxes, the refusals, and
// the remarks and 转 written. The editor's own guard agrees with what is written here.
#include "billing/suspension.h"

#include "rolloverfixture.h"
#include "subscribers/maintenance.h"

using namespace vendrel;

// The boxes are compared as numbers with their fraction still on. A year must be above 1900, so
// 1900.5 passes; a month runs from 1 to below 13, so 12.9 passes; a day runs from 1 to below 32,
// so 31.5 passes. Empty text, 三 and negative numbers fail in all three.
TEST(SuspensionDates, EnterTestsOfTheBoxes)
{
    const struct {
        const char *text;
        bool year, month, day;
    } cases[] = {
        {"1900", false, false, false}, {"1901", true, false, false}, {"1900.5", true, false, false},
        {"2009", true, false, false},  {"0", false, false, false},   {"1", false, true, true},
        {"12", false, true, true},     {"12.9", false, true, true},  {"13", false, false, true},
        {"31", false, false, true},    {"31.5", false, false, true}, {"32", false, false, false},
        {"0.5", false, false, false},  {"", false, false, false},    {"三", false, false, false},
        {"-1", false, false, false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(yearAccepted(text), c.year) << c.text;
        EXPECT_EQ(monthAccepted(text), c.month) << c.text;
        EXPECT_EQ(dayAccepted(text), c.day) << c.text;
    }
}

// Fractions are cut off, not rounded: 2009.7, 3.9 and 1.2 give 1 March 2009. A day the month
// lacks, such as 29 February 2009, is blamed on the day box, whereas a month of 13 is blamed on
// the month box.
TEST(SuspensionDates, BuildsTheDateOrNamesTheBoxAtFault)
{
    const struct {
        const char *year, *month, *day;
        // An empty QDate is invalid and marks a row that must be refused.
        QDate date;
        // Compared for refused rows alone; in the rows with a valid date the value is just a
        // filler.
        DateBox box;
    } cases[] = {
        {"2009", "3", "1", QDate(2009, 3, 1), DateBox::Day},
        {"2009.7", "3.9", "1.2", QDate(2009, 3, 1), DateBox::Day},
        {"2008", "2", "29", QDate(2008, 2, 29), DateBox::Day},
        {"2009", "2", "29", {}, DateBox::Day},
        {"2009", "6", "31", {}, DateBox::Day},
        {"2009", "6", "32", {}, DateBox::Day},
        {"2009", "13", "1", {}, DateBox::Month},
        {"1900", "1", "1", {}, DateBox::Year},
        {"20090", "1", "1", {}, DateBox::Year},
        {"", "1", "1", {}, DateBox::Year},
    };
    for (const auto &c : cases) {
        const EnteredDate entered = enteredDate(QString::fromUtf8(c.year), QString::fromUtf8(c.month),
                                                QString::fromUtf8(c.day));
        EXPECT_EQ(entered.refusal.isOk(), c.date.isValid()) << c.year << "-" << c.month << "-" << c.day;
        if (c.date.isValid()) {
            EXPECT_EQ(entered.date, c.date);
        } else {
            EXPECT_EQ(entered.box, c.box) << c.year << "-" << c.month << "-" << c.day;
            EXPECT_FALSE(entered.refusal.message().isEmpty());
        }
    }
    // The refusal spells out the year and month, because whether day 31 exists depends on both.
    EXPECT_EQ(enteredDate(QStringLiteral("2009"), QStringLiteral("6"), QStringLiteral("31")).refusal.message(),
              QStringLiteral("2009年6月没有31日，请重新填写日"));
}

// Suspending replaces the old remark completely and leaves 转 alone. Reopening replaces the remark
// too, with one that lacks the marker, and sets 转 to the reopening day so that charging counts
// from there.
TEST(SuspensionRule, ReplacesTheRemarksAndReopeningRestartsCharging)
{
    SubscriberRecord before;
    before.name = QStringLiteral("张三");
    before.remarks = QStringLiteral("老户，常不在家");
    // Given a valid date and a null QTime, Qt sets the time to midnight, so this equals a value
    // built with QTime(0, 0).
    before.rollover = QDateTime(QDate(2009, 1, 15), QTime());

    SubscriberRecord suspended = suspensionChange(before, SuspensionJob::Suspend, QDate(2009, 3, 1));
    EXPECT_EQ(suspended.remarks, QStringLiteral("于2009年3月1日报停"));
    EXPECT_TRUE(isSuspended(suspended.remarks));
    // With the old remark put back, the whole record must match, which shows that suspending
    // touched nothing else, 转 included.
    suspended.remarks = before.remarks;
    EXPECT_EQ(suspended, before);

    // Starts from the record that was never suspended: the change itself does not look at the
    // state. That check belongs to checkSuspensionStart, tested below.
    SubscriberRecord reopened = suspensionChange(before, SuspensionJob::Reopen, QDate(2009, 12, 31));
    EXPECT_EQ(reopened.remarks, QStringLiteral("于2009年12月31日开通"));
    EXPECT_FALSE(isSuspended(reopened.remarks));
    EXPECT_EQ(reopened.rollover, QDateTime(QDate(2009, 12, 31), QTime(0, 0)));
}

class SuspensionOnRecord : public ::testing::Test, public test::RolloverFixture {};

// A household can be suspended when its remarks lack the marker and reopened when they have it.
// The system record, record 1, is refused as if no household had been selected.
TEST_F(SuspensionOnRecord, RefusesWhatTheStateDoesNotAllow)
{
    const int active = addHousehold({{sub::Remarks, QStringLiteral("新装")}});
    const int suspended = addHousehold({{sub::Remarks, QStringLiteral("欠费已报停")}});
    const struct {
        int record;
        SuspensionJob job;
        // For the suspended household the expected text is 此户已 followed by its own remark, 欠费已报停,
        // so the stored wording shows up in the refusal.
        QString refusal; // empty: may start
    } cases[] = {
        {active, SuspensionJob::Suspend, {}},
        {active, SuspensionJob::Reopen, QStringLiteral("此户并未报停无需重新开通")},
        {suspended, SuspensionJob::Suspend, QStringLiteral("此户已欠费已报停")},
        {suspended, SuspensionJob::Reopen, {}},
        {1, SuspensionJob::Suspend, QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定用户")},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(db().go(c.record));
        const Status s = checkSuspensionStart(db(), c.job);
        // A Status without an error has an empty message, so one comparison covers both the
        // permitted and the refused rows.
        EXPECT_EQ(s.message(), c.refusal) << c.record;
    }
    // One past the last record, so there is no household to work on. applySuspension has to refuse
    // this by itself, as a caller could reach it without the start check.
    db().go(db().recordCount() + 1);
    EXPECT_FALSE(checkSuspensionStart(db(), SuspensionJob::Reopen).isOk());
    EXPECT_FALSE(applySuspension(db(), SuspensionJob::Suspend, QDate(2009, 3, 1), {QStringLiteral("管理员"), QDateTime(QDate(2009, 3, 1), QTime(9, 0))}).isOk());
}

TEST_F(SuspensionOnRecord, WritesOnlyTheRemarksAndOnReopeningTheDate)
{
    const int household = addHousehold({{sub::Remarks, QStringLiteral("老户")}, {sub::Arrears, 20},
                                        {sub::Rollover, QDateTime(QDate(2009, 1, 15), QTime())}});
    const SubscriberRecord before = record(household);
    ASSERT_TRUE(db().go(household));
    ASSERT_TRUE(applySuspension(db(), SuspensionJob::Suspend, QDate(2009, 3, 1), {QStringLiteral("管理员"), QDateTime(QDate(2009, 3, 1), QTime(9, 0))}).isOk());
    // recordsOnDisk closes the office and opens a new one, so the position is lost and the
    // household must be selected again before the reopening below.
    SubscriberRecord after = recordsOnDisk()[household - 1];
    EXPECT_EQ(after.remarks, QStringLiteral("于2009年3月1日报停"));
    after.remarks = before.remarks;
    EXPECT_EQ(after, before);

    ASSERT_TRUE(db().go(household));
    ASSERT_TRUE(applySuspension(db(), SuspensionJob::Reopen, QDate(2009, 6, 10), {QStringLiteral("管理员"), QDateTime(QDate(2009, 6, 10), QTime(9, 0))}).isOk());
    after = recordsOnDisk()[household - 1];
    EXPECT_EQ(after.remarks, QStringLiteral("于2009年6月10日开通"));
    // 转 takes the entered date at midnight, not the 9:00 at which the operator acted.
    EXPECT_EQ(after.rollover, QDateTime(QDate(2009, 6, 10), QTime()));
}

// The editor refuses to change a suspended household and refuses 报停 or a new
// 开通 typed by hand; after a reopening the household can be edited with its
// remarks kept as written.
TEST_F(SuspensionOnRecord, TheEditorGuardAgreesWithWhatIsWritten)
{
    // The address in the form is this village, so it is registered before the editor is asked to
    // accept the form.
    registerVillages({QStringLiteral("东庄")});
    const int household = addHousehold({{sub::Name, QStringLiteral("张三")}, {sub::Address, QStringLiteral("东庄")}});
    ASSERT_TRUE(db().go(household));
    ASSERT_TRUE(applySuspension(db(), SuspensionJob::Suspend, QDate(2009, 3, 1), {QStringLiteral("管理员"), QDateTime(QDate(2009, 3, 1), QTime(9, 0))}).isOk());
    SubscriberForm form{QStringLiteral("张三"), QStringLiteral("东庄"), {}, {}, {}, {}, {}, {}, {}};
    // The same text as the stored remark, so the refusal comes from the household being suspended
    // and not from a remark altered by hand.
    form.remarks = QStringLiteral("于2009年3月1日报停");
    ASSERT_TRUE(db().go(household));
    EXPECT_EQ(modifySubscriber(db(), form, files, registry(), actor()).outcome, EditOutcome::Suspended);

    ASSERT_TRUE(db().go(household));
    ASSERT_TRUE(applySuspension(db(), SuspensionJob::Reopen, QDate(2009, 6, 10), {QStringLiteral("管理员"), QDateTime(QDate(2009, 6, 10), QTime(9, 0))}).isOk());
    // This remark contains 开通 but matches what the reopening wrote, so it must not count as typed
    // by hand. The changed name gives the editor something to write.
    form.remarks = QStringLiteral("于2009年6月10日开通");
    form.name = QStringLiteral("张三丰");
    ASSERT_TRUE(db().go(household));
    EXPECT_EQ(modifySubscriber(db(), form, files, registry(), actor()).outcome, EditOutcome::Written);
    EXPECT_EQ(record(household).remarks, QStringLiteral("于2009年6月10日开通"));
}

TEST_F(SuspensionOnRecord, AFailedWriteIsReported)
{
    const int household = addHousehold({{sub::Remarks, QStringLiteral("老户")}});
    // Has to come before the selection below, since it reopens the office and a position chosen
    // earlier would be gone.
    failWritesTo(household);
    ASSERT_TRUE(db().go(household));
    const Status s = applySuspension(db(), SuspensionJob::Suspend, QDate(2009, 3, 1), {QStringLiteral("管理员"), QDateTime(QDate(2009, 3, 1), QTime(9, 0))});
    EXPECT_FALSE(s.isOk());
    // The old remark is read back from the file, so a change that existed just in memory could not
    // hide a partial write.
    EXPECT_EQ(recordsOnDisk()[household - 1].remarks, QStringLiteral("老户"));
}
