/*
 * Checks what confirming the login window does for a given job and form: which notices appear,
 * what happens next and what is stored. Tests write a settings file, load it, pass a form to
 * confirmLogin and then compare the outcome with the values read back through stored. A successful
 * login closes the settings database and a successful settings job ends the program, so tests that
 * go on afterwards load the settings again. Later tests add a subscriber database to cover the fee
 * journal, the age check and the day's backup.
 */
#include "startup/loginconfirm.h"

#include "common/gbk.h"
#include "settingsfixture.h"
#include "startup/programstart.h"
#include "storage/journal.h"

#include <QDir>
#include <QFile>

using namespace vendrel;

namespace {

const QString kNoFee = QStringLiteral("你还没有设置月租标准,初次使用必须设置");
const QString kNoThreshold = QStringLiteral("你还没有设置欠费提醒额度,初次使用必须设置");
const QString kBadChange = QStringLiteral("旧密码不符或者两次输入新密码不一样");

// Notices as "text|icon|title", so a whole outcome compares in one line.
QStringList shown(const ConfirmOutcome &outcome)
{
    // An outcome without notices gives an empty list, so one comparison covers number, order,
    // text, icon and title.
    QStringList out;
    for (const Notice &n : outcome.notices)
        out << QStringLiteral("%1|%2|%3").arg(n.text).arg(int(n.icon)).arg(n.title);
    return out;
}

QString plain(const QString &text)
{
    // The form of an ordinary message: icon 0 and an empty title.
    return text + QStringLiteral("|0|");
}

QString warning(const QString &text)
{
    return text + QStringLiteral("|%1|警告：").arg(int(PromptIcon::Warning));
}

LoginForm login(const QString &password)
{
    // In all three form helpers the second field carries the main input: the password, the
    // setting's value or the new password. The flags at the end mark a settings job (fourth) or a
    // password change (fifth).
    return {{}, password, {}, false, false};
}

LoginForm setting(const QString &value)
{
    return {{}, value, {}, true, false};
}

LoginForm change(const QString &oldPassword, const QString &newPassword, const QString &again)
{
    return {oldPassword, newPassword, again, false, true};
}

class LoginConfirmTest : public test::SettingsFixture {
protected:
    // Settings with fee and threshold set and the three passwords a, b, c.
    void start(test::SettingsValues values = {30, 100, {}, test::hashed("a"), test::hashed("b"), test::hashed("c")})
    {
        // The values are, in order, fee, threshold, unit name and the passwords of the
        // administrator, operator 1 and operator 2. The file must be written before load reads it.
        writeSettings(values);
        load();
    }
    // Notes the role of a login.
    ConfirmOutcome confirm(LoginJob job, const LoginForm &form)
    {
        ConfirmOutcome out = confirmLogin(services, loaded, job, form);
        // The run's role is taken over only when the main window is to open. A refused login
        // leaves role as it was, so a test that logs in repeatedly has to clear it itself.
        if (out.next == AfterConfirm::OpenMainWindow)
            role = out.run.role;
        return out;
    }

    QString role;
};

TEST_F(LoginConfirmTest, WithoutFeeOnlySettingTheFeeIsAllowed)
{
    // A value of 0 counts as not yet set. Fee and threshold are both missing here, and the fee is
    // asked for first: its message appears alone.
    start({0, 0, {}, {}, {}, {}});
    for (LoginJob m : {LoginJob::Login, LoginJob::SetUnitName, LoginJob::SetArrearsThreshold, LoginJob::SetAdminPassword}) {
        const ConfirmOutcome out = confirm(m, m == LoginJob::SetAdminPassword ? change({}, "x", "x") : setting({}));
        EXPECT_EQ(shown(out), QStringList{plain(kNoFee)}) << int(m);
        EXPECT_EQ(out.next, AfterConfirm::Stay) << int(m);
    }
    // The password change in the loop had matching new passwords, so an empty field shows that the
    // missing fee stopped it before anything was stored.
    EXPECT_TRUE(stored(settings::AdminPassword).toByteArray().isEmpty());

    const ConfirmOutcome out = confirm(LoginJob::SetMonthlyFee, setting("25.5"));
    EXPECT_EQ(shown(out), QStringList{plain("月租标准设置成功")});
    EXPECT_EQ(out.next, AfterConfirm::EndProgram);
    EXPECT_DOUBLE_EQ(stored(settings::MonthlyFee).toDouble(), 25.5);
}

TEST_F(LoginConfirmTest, WithoutThresholdOnlySettingItIsAllowed)
{
    // The fee is set, so the check now gets as far as the threshold.
    start({30, 0, {}, {}, {}, {}});
    EXPECT_EQ(shown(confirm(LoginJob::Login, login({}))), QStringList{plain(kNoThreshold)});
    EXPECT_EQ(shown(confirm(LoginJob::SetUnitName, setting("站"))), QStringList{plain(kNoThreshold)});
    EXPECT_EQ(stored(settings::UnitName).toString(), QString());

    const ConfirmOutcome out = confirm(LoginJob::SetArrearsThreshold, setting("120"));
    EXPECT_EQ(shown(out), QStringList{plain("设置成功")});
    EXPECT_EQ(out.next, AfterConfirm::EndProgram);
    EXPECT_DOUBLE_EQ(stored(settings::ArrearsThreshold).toDouble(), 120);
}

TEST_F(LoginConfirmTest, FeeAndThresholdRefuseWhatWouldNotWork)
{
    // The fee must be a number above 0. The threshold must be a number other than 0, but may be
    // negative.
    const struct {
        LoginJob job;
        const char *typed;
        const char *refusal; // nullptr: stored
        double stored;       // the field afterwards: set at 30 and 100 before
    } cases[] = {
        {LoginJob::SetMonthlyFee, "三十", "月租标准必须是数字,请重新输入", 30},
        {LoginJob::SetMonthlyFee, "", "月租标准不能为空,请重新输入", 30},
        {LoginJob::SetMonthlyFee, "  ", "月租标准不能为空,请重新输入", 30},
        {LoginJob::SetMonthlyFee, "0", "月租标准不能为0,请重新输入", 30},
        {LoginJob::SetMonthlyFee, "0.00", "月租标准不能为0,请重新输入", 30},
        {LoginJob::SetMonthlyFee, "-18", "月租标准不能是负数,请重新输入", 30},
        {LoginJob::SetMonthlyFee, "18", nullptr, 18},
        {LoginJob::SetArrearsThreshold, "12a", "欠费提醒额度必须是数字,请重新输入", 100},
        {LoginJob::SetArrearsThreshold, "", "欠费提醒额度不能为空,请重新输入", 100},
        {LoginJob::SetArrearsThreshold, "0", "欠费提醒额度不能为0(填负数则不再提醒),请重新输入", 100},
        // A negative threshold switches the start-up reminders off.
        {LoginJob::SetArrearsThreshold, "-1", nullptr, -1},
    };
    for (const auto &c : cases) {
        // Every case starts from a new file with 30 and 100, so a value stored by one case cannot
        // leak into the next. The database is let go before its files are removed.
        loaded.db.reset();
        RecordDb::removeFiles(dir.file(files::kSettings));
        start({30, 100, {}, {}, {}, {}});
        const int field = c.job == LoginJob::SetMonthlyFee ? settings::MonthlyFee : settings::ArrearsThreshold;
        const ConfirmOutcome out = confirm(c.job, setting(QString::fromUtf8(c.typed)));
        if (c.refusal) {
            EXPECT_EQ(shown(out), QStringList{warning(QString::fromUtf8(c.refusal))}) << c.typed;
            EXPECT_EQ(out.next, AfterConfirm::Stay) << c.typed;
        } else {
            EXPECT_EQ(out.next, AfterConfirm::EndProgram) << c.typed;
        }
        // Checked for refusals as well: the field must still hold its starting value.
        EXPECT_DOUBLE_EQ(stored(field).toDouble(), c.stored) << c.typed;
    }
}

// With households, the fee prices 标准 for all of them: the administrator's password
// is asked, a wrong one or a cancel changes nothing, and the journal names the administrator.
TEST_F(LoginConfirmTest, FeeWithHouseholdsAsksTheAdministratorAndJournalsThem)
{
    start();
    writeSubscribers(clock.now().addDays(-2));
    const QString prompt = QStringLiteral("新的月租标准自今天起用于全体用户,请输入管理员密码");
    const QString title = QStringLiteral("月租标准");
    const struct {
        InputAnswer typed;
        const char *refusal;
    } refused[] = {{{true, QStringLiteral("b")}, "管理员密码不对,月租标准没有改变"}, {{false, {}}, "月租标准没有改变"}};
    // The first answer, b, is operator 1's password: valid for a login, but not enough to change
    // the fee. The second is a cancelled prompt.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.refusal);
        // The answer has to be queued before confirm, which asks for it while it runs.
        prompts.expectInput(prompt, title, c.typed);
        const ConfirmOutcome out = confirm(LoginJob::SetMonthlyFee, setting("18"));
        EXPECT_EQ(shown(out), QStringList{warning(QString::fromUtf8(c.refusal))});
        EXPECT_EQ(out.next, AfterConfirm::Stay);
        EXPECT_DOUBLE_EQ(stored(settings::MonthlyFee).toDouble(), 30);
    }

    prompts.expectInput(prompt, title, {true, QStringLiteral("a")});
    const ConfirmOutcome out = confirm(LoginJob::SetMonthlyFee, setting("18"));
    EXPECT_EQ(shown(out), QStringList{plain("月租标准设置成功")});
    EXPECT_DOUBLE_EQ(stored(settings::MonthlyFee).toDouble(), 18);
    auto pair = RecordDb::open(dir.file(files::kSubscribers));
    ASSERT_TRUE(pair.isOk());
    const Result<std::vector<JournalEntry>> entries = journalOfDay(**pair, clock.now().date());
    ASSERT_TRUE(entries.isOk());
    // One entry after three attempts: the two refused ones left no trace in the journal.
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().role, QStringLiteral("管理员"));
    EXPECT_TRUE(entries->front().detail.contains(QStringLiteral("每月18元"))) << entries->front().detail.toStdString();
}

TEST_F(LoginConfirmTest, EachPasswordLogsInItsRole)
{
    start();
    const struct {
        const char *typed;
        const char *role;
    } cases[] = {{"a", "管理员"}, {"b", "操作员1"}, {"c", "操作员2"}};
    for (const auto &c : cases) {
        // The login of the round before closed the settings database, so it is loaded again.
        load();
        const ConfirmOutcome out = confirm(LoginJob::Login, login(c.typed));
        EXPECT_TRUE(out.notices.isEmpty()) << c.typed;
        EXPECT_EQ(out.next, AfterConfirm::OpenMainWindow) << c.typed;
        EXPECT_EQ(role, QString::fromUtf8(c.role));
        // The run handed to the main window carries the fee and threshold from the settings, here
        // 30 and 100 yuan.
        EXPECT_EQ(out.run.monthlyFee, Money::fromYuan(30));
        EXPECT_EQ(out.run.arrearsThreshold, Money::fromYuan(100));
        EXPECT_FALSE(loaded.db) << "the settings database is closed at login";
    }
}

TEST_F(LoginConfirmTest, WrongPasswordIsWarnedAndTheWindowStays)
{
    start();
    const ConfirmOutcome out = confirm(LoginJob::Login, login("d"));
    EXPECT_EQ(shown(out), QStringList{warning("密码不对")});
    EXPECT_EQ(out.next, AfterConfirm::Stay);
    // No role may be noted for a login that was turned away.
    EXPECT_TRUE(role.isEmpty());
}

TEST_F(LoginConfirmTest, EmptyPasswordsLetTheEmptyInputInAsAdministrator)
{
    // All three stored passwords are empty, so the empty input fits each of them; the
    // administrator's role is the one given.
    start({30, 100, {}, {}, {}, {}});
    EXPECT_EQ(confirm(LoginJob::Login, login({})).next, AfterConfirm::OpenMainWindow);
    EXPECT_EQ(role, QStringLiteral("管理员"));
}

TEST_F(LoginConfirmTest, PlainPasswordOfAnOlderFileStillLogsIn)
{
    // Both passwords are stored as plain bytes, operator 1's in GBK, so the typed text has to be
    // matched in that encoding and not as a hash.
    start({30, 100, {}, "old", gbk::encodeLossy(QStringLiteral("操作")), {}});
    EXPECT_EQ(confirm(LoginJob::Login, login(QStringLiteral("操作"))).next, AfterConfirm::OpenMainWindow);
    EXPECT_EQ(role, QStringLiteral("操作员1"));
}

TEST_F(LoginConfirmTest, PasswordChanges)
{
    const struct {
        LoginJob job;
        int field;
        const char *oldPassword;
        const char *message;
    } jobs[] = {{LoginJob::SetAdminPassword, settings::AdminPassword, "a", "管理员密码已更换"},
                {LoginJob::SetOperator1Password, settings::Operator1Password, "b", "操作员密码1已更换"},
                {LoginJob::SetOperator2Password, settings::Operator2Password, "c", "操作员密码2已更换"}};
    start();
    for (const auto &job : jobs) {
        // Each successful change ends the program, so the next job begins with a new load, as a
        // new start would.
        load();
        const ConfirmOutcome out = confirm(job.job, change(job.oldPassword, "新密", "新密"));
        EXPECT_EQ(shown(out), QStringList{plain(QString::fromUtf8(job.message))});
        EXPECT_EQ(out.next, AfterConfirm::EndProgram);
        const QByteArray now = stored(job.field).toByteArray();
        // The new password must be stored hashed and must match when typed again.
        EXPECT_TRUE(isHashedPassword(now));
        EXPECT_TRUE(passwordMatches(now, QStringLiteral("新密")));
    }
}

TEST_F(LoginConfirmTest, RefusedPasswordChangesLeaveEveryFieldAlone)
{
    start();
    // The stored bytes are kept, not just the passwords: a refused change must not even write the
    // same password anew.
    const QByteArray before1 = stored(settings::AdminPassword).toByteArray();
    const QByteArray before5 = stored(settings::Operator1Password).toByteArray();
    const struct {
        const char *what;
        LoginJob job;
        LoginForm form;
    } cases[] = {
        {"administrator's old password in the operator 1 job", LoginJob::SetOperator1Password, change("a", "n", "n")},
        {"wrong old password", LoginJob::SetAdminPassword, change("x", "n", "n")},
        {"new passwords differ", LoginJob::SetAdminPassword, change("a", "n", "m")},
    };
    for (const auto &c : cases) {
        // No load between the cases, since a refusal keeps the window open and the loaded settings
        // in use.
        const ConfirmOutcome out = confirm(c.job, c.form);
        EXPECT_EQ(shown(out), QStringList{warning(kBadChange)}) << c.what;
        EXPECT_EQ(out.next, AfterConfirm::Stay) << c.what;
    }
    EXPECT_EQ(stored(settings::AdminPassword).toByteArray(), before1);
    EXPECT_EQ(stored(settings::Operator1Password).toByteArray(), before5);
}

TEST_F(LoginConfirmTest, RefusedChangeWithoutThresholdShowsBothMessages)
{
    start({30, 0, {}, {}, {}, {}});
    const ConfirmOutcome out = confirm(LoginJob::SetAdminPassword, change("x", "n", "n"));
    // The wrong old password is reported first, then the missing threshold. One message does not
    // suppress the other.
    EXPECT_EQ(shown(out), (QStringList{warning(kBadChange), plain(kNoThreshold)}));
    EXPECT_EQ(out.next, AfterConfirm::Stay);
}

TEST_F(LoginConfirmTest, PlainPasswordIsReplacedByTheHashedFormOnChange)
{
    start({30, 100, {}, "old", {}, {}});
    // The plain old password is accepted as proof, and the change then replaces it with a hash
    // that the old text no longer matches.
    EXPECT_EQ(confirm(LoginJob::SetAdminPassword, change("old", "new", "new")).next, AfterConfirm::EndProgram);
    const QByteArray now = stored(settings::AdminPassword).toByteArray();
    EXPECT_TRUE(isHashedPassword(now));
    EXPECT_TRUE(passwordMatches(now, "new"));
    EXPECT_FALSE(passwordMatches(now, "old"));
}

TEST_F(LoginConfirmTest, NewPasswordGbkCannotCarryIsRefused)
{
    start();
    // The old password is right and both new ones agree, so the character that GBK cannot hold is
    // the one reason left to refuse.
    const ConfirmOutcome out = confirm(LoginJob::SetAdminPassword, change("a", "😀", "😀"));
    EXPECT_EQ(shown(out), QStringList{warning("密码中有无法保存的字符,请换一个新密码")});
    EXPECT_EQ(out.next, AfterConfirm::Stay);
    EXPECT_TRUE(passwordMatches(stored(settings::AdminPassword).toByteArray(), "a"));
}

TEST_F(LoginConfirmTest, UnitName)
{
    start();
    // The limit counts GBK bytes, two for a Chinese character: the second name has 12 characters,
    // so 24 bytes and too long, while the last has 5, so 10 bytes. The accepted name comes last so
    // that the field is still empty after both refusals.
    const struct {
        QString typed;
        QStringList notices;
        AfterConfirm next;
        QString stored;
    } cases[] = {
        {QStringLiteral("😀站"), {warning("单位名称中有无法保存的字符,请重新输入")}, AfterConfirm::Stay, {}},
        {QStringLiteral("城关镇有线电视广电服务站"),
         {warning("单位名称过长(最多20个字节，即10个汉字),请重新输入")}, AfterConfirm::Stay, {}},
        {QStringLiteral("城关广电站"), {QStringLiteral("个性化设计窗口成功|0|好消息：")}, AfterConfirm::EndProgram,
         QStringLiteral("城关广电站")},
    };
    for (const auto &c : cases) {
        const ConfirmOutcome out = confirm(LoginJob::SetUnitName, setting(c.typed));
        EXPECT_EQ(shown(out), c.notices) << c.typed.toStdString();
        EXPECT_EQ(out.next, c.next);
        EXPECT_EQ(stored(settings::UnitName).toString(), c.stored);
    }
}

TEST_F(LoginConfirmTest, AfterASettingsMenuNobodyLogsIn)
{
    start();
    // The right password typed in the unit-name job becomes the unit name.
    EXPECT_EQ(confirm(LoginJob::SetUnitName, setting("a")).next, AfterConfirm::EndProgram);
    // A settings job ends the program without handing out a role, even though the typed text is
    // the administrator's password.
    EXPECT_TRUE(role.isEmpty());
    EXPECT_EQ(stored(settings::UnitName).toString(), QStringLiteral("a"));

    load();
    // The old password is left empty and the repeat does not match, so the change is refused, and
    // typing a there must not turn it into a login.
    const ConfirmOutcome out = confirm(LoginJob::SetAdminPassword, change({}, "a", {}));
    EXPECT_EQ(shown(out), QStringList{warning(kBadChange)});
    EXPECT_EQ(out.next, AfterConfirm::Stay);
    EXPECT_TRUE(role.isEmpty());
}

TEST_F(LoginConfirmTest, SettingsYoungerThanTheSubscriberDatabaseAreRefused)
{
    // With the settings a day old, -1 dates the subscriber database one day ahead of the clock, so
    // it is the younger one, and 30 makes it 29 days older than the settings. Only the last case
    // is refused.
    const struct {
        const char *what;
        int subscribersAgeDays; // 0: no subscriber database
        AfterConfirm next;
    } cases[] = {{"no subscriber database yet", 0, AfterConfirm::OpenMainWindow},
                 {"subscriber database younger", -1, AfterConfirm::OpenMainWindow},
                 {"subscriber database older", 30, AfterConfirm::EndProgram}};
    for (const auto &c : cases) {
        // Cleared because the cases before it log in, and the refused one must end with no role.
        role.clear();
        RecordDb::removeFiles(dir.file(files::kSubscribers));
        if (c.subscribersAgeDays)
            writeSubscribers(clock.now().addDays(-c.subscribersAgeDays)); // settings are a day old
        start();
        const ConfirmOutcome out = confirm(LoginJob::Login, login("a"));
        EXPECT_EQ(out.next, c.next) << c.what;
        if (c.next == AfterConfirm::EndProgram) {
            EXPECT_EQ(shown(out), QStringList{plain("非法操作!可能是原密码文件被删除,请与软件作者联系")});
            EXPECT_TRUE(role.isEmpty());
        }
    }
}

TEST_F(LoginConfirmTest, UnreadableSubscriberDatabaseStopsTheLogin)
{
    // Dated now, so younger than the settings: the age check would let this login pass, and the
    // lock taken below is what stops it.
    writeSubscribers(clock.now());
    start();
    auto inUse = RecordDb::open(dir.file(files::kSubscribers), ShareMode::Exclusive);
    ASSERT_TRUE(inUse.isOk());
    const ConfirmOutcome out = confirm(LoginJob::Login, login("a"));
    // The login stays at the window with a single warning that names the file it could not read.
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_TRUE(out.notices[0].text.startsWith(QStringLiteral("无法读取用户数据库 xdgj.kvf")));
    EXPECT_EQ(out.notices[0].icon, PromptIcon::Warning);
    EXPECT_EQ(out.next, AfterConfirm::Stay);
    EXPECT_TRUE(role.isEmpty());
}

// The login makes the day's backup only when the start could not, and a backup that
// still fails is told but keeps nobody from working.
TEST_F(LoginConfirmTest, TheLoginMakesTheDaysBackupOnlyWhenItIsMissing)
{
    writeSubscribers(clock.now());
    start();
    const QString today = dir.file(QStringLiteral("2009年1月5日"));
    // A file where the working folder has to go: the backup cannot be made.
    QFile blocker(dir.file(QStringLiteral("2009年1月5日未完成")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The failed backup gives one notice, yet the operator still gets to the main window.
    ConfirmOutcome out = confirm(LoginJob::Login, login("b"));
    EXPECT_EQ(out.next, AfterConfirm::OpenMainWindow);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_TRUE(out.notices[0].text.startsWith(QStringLiteral("今天的自动备份没有完成"))) << out.notices[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(today));

    ASSERT_TRUE(blocker.remove());
    // The first login closed the settings database, so the second needs a new load.
    load();
    out = confirm(LoginJob::Login, login("b"));
    EXPECT_EQ(shown(out), QStringList());
    // With the blocker gone, the login itself makes the backup and says nothing about it.
    EXPECT_TRUE(QFile::exists(QDir(today).filePath(files::kSubscribers)));

    // Done for the day: a later login leaves it as it is.
    QFile::remove(QDir(today).filePath(files::kSettings));
    load();
    EXPECT_EQ(confirm(LoginJob::Login, login("b")).next, AfterConfirm::OpenMainWindow);
    // The copy removed above does not come back, which shows that the existing dated folder was
    // taken as done.
    EXPECT_FALSE(QFile::exists(QDir(today).filePath(files::kSettings)));
}

} // namespace
