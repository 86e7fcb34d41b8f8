/*
 * Drives the login window against real database files in a temporary program directory, with the
 * message boxes and questions answered from a script. A test writes the settings, and the
 * subscriber pair if it needs one, then builds a Start, which creates the window and records what
 * its callbacks report. It then chooses menu items, fills boxes and clicks OK, and checks the
 * callback counters, the settings handed over and the fields and files left on disk. Prompts must
 * be queued before the step that raises them: those of the start itself before the Start is built,
 * the others before the click.
 */
#include "startup/ui/loginwindow.h"

#include "backup/restore.h"
#include "backup/ui/restorecommands.h"
#include "startup/settingsfixture.h"
#include "storage/subscriberdb.h"
#include "support/childprocess.h"
#include "support/ui/nextmodal.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include <chrono>
#include <thread>

using namespace vendrel;

namespace {

const QString kWarningTitle = QStringLiteral("警告：");
// Compared with the question the first run asks, so a change to the wording in the program has to
// be made here as well.
const QString kTerms = QStringLiteral(
    "本软件用于有线电视收费管理。使用本软件即表示您同意自行负责数据的录入、备份与保管。是否同意并继续?");

// One start of the program: the login window it creates, and the settings a login
// hands to the main window.
class Start {
public:
    // The callbacks hold this object's address and a reference to the services, so a Start must
    // stay where it was built and the services must outlive it. The end callback may run while the
    // window is still being constructed, as on a first run. It therefore touches just its counter,
    // which is already initialised, and not the window pointer, which is still null then.
    explicit Start(const Services &services)
    {
        // Like the main window's setup, the stand-in closes the login window; the
        // restore is offered as the program offers it.
        window = std::make_unique<LoginWindow>(
            services,
            [this](RunSettings settings) {
                // The settings are taken over before the window closes. Closing after this
                // handover must not count as the end of the program, which
                // FirstUseTakesThreeStarts checks by expecting programEnded to stay 0.
                ++mainWindowOpened;
                run = std::move(settings);
                window->close();
            },
            [&services](QWidget *parent, const QString &refusal, const QDateTime &settingsCreated) {
                return offerRestoreAtStart(services, parent, refusal, settingsCreated);
            },
            [this] { ++programEnded; });
    }

    // Looks a control up by object name and type. A function that returns a value cannot use
    // ASSERT, so a wrong name is recorded as a failure and null is returned to the caller.
    template <typename T>
    T *find(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Boxes are numbered from top to bottom: 1 is the old password, 2 the value or new password, 3
    // the repeat. A number other than 1 or 2 gives box 3.
    QLineEdit *box(int n) const
    {
        return find<QLineEdit>(n == 1 ? "oldPasswordBox" : n == 2 ? "valueBox" : "repeatBox");
    }
    // Triggers the action directly, so the menu need not be open or the window shown.
    void choose(const char *action) const { find<QAction>(action)->trigger(); }
    void clickOk() const { find<QPushButton>("okButton")->click(); }
    // sendEvent delivers before it returns and takes no ownership, so the event can live on the
    // stack.
    void key(QWidget *target, QEvent::Type type) const
    {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(target, &event);
    }
    void pressEnter(QWidget *target) const
    {
        key(target, QEvent::KeyPress);
        key(target, QEvent::KeyRelease);
    }

    std::unique_ptr<LoginWindow> window;
    // Keeps its default contents until a login succeeds, so check mainWindowOpened before relying
    // on it.
    RunSettings run;
    // Counters rather than flags, so a callback that runs twice shows up as 2 and fails a test
    // that expects 1.
    int mainWindowOpened = 0;
    int programEnded = 0;
};

class LoginWindowTest : public test::SettingsFixture {
protected:
    // The qualified name is needed because within this class the plain name means this function,
    // which hides the inherited member.
    const Services &services() const { return SettingsFixture::services; }
    // By default the fee is 30, the threshold 100 and the unit name empty; "a" is the
    // administrator's password, "b" operator 1's and "c" operator 2's. Both amounts are set, so a
    // login does not stop at the first-use messages. The database is dated one day before the
    // fixed clock, which matters to the tests that compare its age with the subscriber database's.
    void settingsReady(test::SettingsValues v = {30, 100, {}, test::hashed("a"), test::hashed("b"), test::hashed("c")})
    {
        writeSettings(v);
    }

    // The subscriber pair with its system record and one household, created at the
    // given time, and a copy of it in 随时备份.
    void subscribersWithABackup(const QDateTime &created)
    {
        writeSubscribers(created);
        {
            // The inner block ends the exclusive handle's life before the files are copied, so the
            // backup is taken from a closed database.
            auto db = RecordDb::open(file(files::kSubscribers), ShareMode::Exclusive);
            ASSERT_TRUE(db.isOk());
            // The system record comes first and the household second. The restore prompts count 1户
            // for these two records, so the system record is not a household there.
            ASSERT_TRUE((*db)->add({{sub::Rollover, clock.now()}}).isOk());
            ASSERT_TRUE((*db)->add({{sub::Name, QStringLiteral("张三")}}).isOk());
        }
        // QFile::copy neither creates folders nor overwrites an existing file, so the folder is
        // made first, and a test that calls this twice has to remove the earlier copies.
        ASSERT_TRUE(QDir().mkpath(file(files::kOnDemandBackupDir)));
        for (const QString &name : {files::kSubscribers, files::kSubscribersMemo})
            ASSERT_TRUE(QFile::copy(file(name), QDir(file(files::kOnDemandBackupDir)).filePath(name)));
    }

    // xdgj.kvf cut short, as a full disk or a lost write leaves it: it does not open at all.
    QByteArray cutSubscribers()
    {
        // Checks its own premise: even the header check must refuse the shortened file, or the
        // tests would exercise a different path. The cut contents are returned so that a test can
        // later prove the damaged file was kept or left alone. The memo file is not touched.
        const QString path = file(files::kSubscribers);
        EXPECT_TRUE(QFile::resize(path, 1500));
        EXPECT_FALSE(RecordDb::open(path, ShareMode::Shared, OpenCheck::Header).isOk());
        return bytesOf(path);
    }

    // A file that cannot be opened gives empty bytes, the same as an empty file.
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The start's warning that the day's backup could not copy the subscriber pair.
    void expectUnfinishedBackup()
    {
        // The reason at the end comes from a real open at the time of the call. Call this when the
        // pair is already in the state the start will meet, cut short or held by the other
        // process, and before the Start is built.
        prompts.expectMessage(QStringLiteral("今天的自动备份没有完成,下次启动程序时会重新备份。\nxdgj.kvf 无法备份: ")
                                  + RecordDb::open(file(files::kSubscribers)).message(),
                              PromptIcon::Warning, kWarningTitle);
    }

    // The login's refusal of a subscriber database that does not open, with the restore offer.
    QString restoreOffer() const
    {
        // Like the backup warning, this includes the message of a real open, so it must be called
        // while the pair is still damaged. After a restore the open would succeed and the text
        // would no longer match.
        return QStringLiteral("无法读取用户数据库 xdgj.kvf,文件已损坏,不能登录。\n")
               + RecordDb::open(file(files::kSubscribers), ShareMode::Shared, OpenCheck::Header).message()
               + QStringLiteral("\r\n") + kRestoreFromBackup
               + QStringLiteral("\r\n\r\n要现在从备份中恢复吗？（需要管理员密码）");
    }

    // The administrator's password, the list with its one backup chosen, the question and the restore.
    void expectRestoreOfTheBackup()
    {
        // The time shown is the backup file's modification time, read from disk, so the backup has
        // to exist before this is called.
        const QString when =
            backupTimeText(QFileInfo(QDir(file(files::kOnDemandBackupDir)).filePath(files::kSubscribers)).lastModified());
        // The order is that of the dialogs: password, confirmation, result. The list between the
        // password and the confirmation is a real modal window and not a scripted prompt, so a
        // test also needs chooseTheBackup(). The password "a" is the administrator's from
        // settingsReady(), whoever is logging in.
        prompts.expectInput(QStringLiteral("请输入管理员密码"), QStringLiteral("恢复数据"), {true, QStringLiteral("a")})
            .expectQuestion(QStringLiteral("确定要恢复“随时备份”中的备份吗？\n备份的时间：%1，1户，欠费合计0元，本年累交合计0元。\n"
                                           "当前的资料：无法读取(已损坏)，恢复后保存在“恢复前备份”文件夹中。")
                                .arg(when),
                            true)
            .expectMessage(QStringLiteral("已恢复“随时备份”中%1的备份：1户，欠费合计0元，本年累交合计0元。\n"
                                          "原有的资料已保存在“恢复前备份”文件夹中")
                               .arg(when));
    }

    // Picks the one backup the restore list shows once it is open.
    static std::unique_ptr<test::NextModal> chooseTheBackup()
    {
        // The callback acts inside the modal list, which opens during the click on OK. Create the
        // object before that click and keep it in a local until the click returns. A null modal, a
        // missing table or a row count other than 1 fails the test and leaves the callback before
        // anything is chosen.
        return std::make_unique<test::NextModal>([](QWidget *modal) {
            auto *table = modal ? modal->findChild<QTableWidget *>(QStringLiteral("backupTable")) : nullptr;
            ASSERT_NE(table, nullptr);
            ASSERT_EQ(table->rowCount(), 1);
            table->selectRow(0);
            modal->findChild<QPushButton *>(QStringLiteral("restoreButton"))->click();
        });
    }

    // Lists the day folders still marked 未完成, such as 2009年1月5日未完成. An empty list means that no
    // backup is left half made.
    QStringList unfinishedBackups() const
    {
        return QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(QStringLiteral("未完成"));
    }
};

// Run in a child process: another copy of the program, holding the subscriber pair until killed.
int otherCopyJob(const QString &dir)
{
    // The handle stays in scope through the endless loop, so the pair is held until the process is
    // killed.
    auto db = RecordDb::open(QDir(dir).filePath(files::kSubscribers), ShareMode::Exclusive);
    // The parent waits for this line, which tells it that the open has been tried and how it went.
    test::report(db ? "holding" : "refused");
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Registered during static initialisation, under the name the test passes to ChildProcess. The two
// strings must agree.
const bool kJobRegistered = test::registerChildJob("othercopy", &otherCopyJob);

// No settings are written beforehand, and that absence is what makes this a first run. Both
// prompts come up while the window is being constructed, so they are queued before the Start.
TEST_F(LoginWindowTest, FirstRunAcceptedCreatesTheSettingsAndEnds)
{
    prompts.expectQuestion(kTerms, true, QStringLiteral("温馨提示："))
        .expectMessage(QStringLiteral("感谢你使用本产品，第一次使用密码为空直接回车即可"), PromptIcon::Information,
                       QStringLiteral("温馨提示："));
    Start start(services());
    EXPECT_FALSE(start.window->isReady());
    EXPECT_EQ(start.programEnded, 1);
    EXPECT_TRUE(QFile::exists(dir.file(files::kSettings)));
}

TEST_F(LoginWindowTest, FirstRunRefusedEnds)
{
    prompts.expectQuestion(kTerms, false, QStringLiteral("温馨提示："));
    Start start(services());
    EXPECT_FALSE(start.window->isReady());
    EXPECT_EQ(start.programEnded, 1);
    // Refusing the terms must leave no settings file behind, whereas accepting them creates one.
    EXPECT_FALSE(QFile::exists(dir.file(files::kSettings)));
}

// First run, then three starts: set the fee, set the threshold, log in with the empty password.
TEST_F(LoginWindowTest, FirstUseTakesThreeStarts)
{
    prompts.expectQuestion(kTerms, true, QStringLiteral("温馨提示："))
        .expectMessage(QStringLiteral("感谢你使用本产品，第一次使用密码为空直接回车即可"), PromptIcon::Information,
                       QStringLiteral("温馨提示："));
    Start firstRun(services());

    {
        Start start(services());
        ASSERT_TRUE(start.window->isReady());
        // The fee is asked for before the threshold, so this start reports the fee alone. The
        // message leaves the window usable, and the menu item is then chosen in the same window.
        prompts.expectMessage(QStringLiteral("你还没有设置月租标准,初次使用必须设置"));
        start.clickOk();
        start.choose("monthlyFeeAction");
        start.box(2)->setText(QStringLiteral("25"));
        prompts.expectMessage(QStringLiteral("月租标准设置成功"));
        start.clickOk();
        // A successful setting ends the program, which is why each of the two amounts takes a
        // start of its own.
        EXPECT_EQ(start.programEnded, 1);
    }
    {
        Start start(services());
        prompts.expectMessage(QStringLiteral("你还没有设置欠费提醒额度,初次使用必须设置"));
        start.clickOk();
        start.choose("arrearsThresholdAction");
        start.box(2)->setText(QStringLiteral("75"));
        prompts.expectMessage(QStringLiteral("设置成功"));
        start.clickOk();
        EXPECT_EQ(start.programEnded, 1);
    }
    {
        Start start(services());
        start.window->show();
        // Box 2 is left empty: the settings made by the first run accept the empty password, and
        // it logs in as the administrator.
        start.pressEnter(start.box(2)); // Enter reaches the default button
        EXPECT_EQ(start.mainWindowOpened, 1);
        EXPECT_EQ(start.run.monthlyFee, Money::fromYuan(25));
        EXPECT_EQ(start.run.arrearsThreshold, Money::fromYuan(75));
        EXPECT_EQ(start.run.role, QStringLiteral("管理员"));
        EXPECT_EQ(start.programEnded, 0) << "the main window has the run now";
    }
}

TEST_F(LoginWindowTest, WindowLayout)
{
    settingsReady();
    Start start(services());
    LoginWindow &w = *start.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vendrel4.6"));
    EXPECT_EQ(w.size(), QSize(438, 347));
    // Equal minimum and maximum sizes mean that the user cannot resize the window, so the fixed
    // geometries below hold.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());

    const struct {
        const char *name;
        QRect geometry;
        bool hidden;
    } controls[] = {
        {"promptLabel", {168, 208, 192, 40}, false}, {"passwordCaption", {88, 224, 80, 80}, false},
        {"oldPasswordBox", {184, 224, 128, 24}, true}, {"valueBox", {184, 248, 128, 24}, false},
        {"repeatBox", {184, 272, 128, 24}, true},      {"okButton", {328, 237, 88, 48}, false},
    };
    for (const auto &c : controls) {
        QWidget *widget = start.find<QWidget>(c.name);
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        // The window is not shown here, so isVisible() would be false for every control.
        // isHidden() tells which ones were hidden explicitly.
        EXPECT_EQ(widget->isHidden(), c.hidden) << c.name;
    }
    EXPECT_EQ(start.find<QLabel>("promptLabel")->text(), QStringLiteral("请输入登录密码"));
    EXPECT_TRUE(start.find<QLabel>("passwordCaption")->text().isEmpty());
    // The label reaches to x 168 + 192 = 360 and y 208 + 40 = 248, while the OK button begins at
    // 328, 237. They share 32 by 11 pixels, and the label also lies across box 1, so a filled
    // background could cover its neighbours.
    EXPECT_FALSE(start.find<QLabel>("promptLabel")->autoFillBackground());
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(start.box(n)->echoMode(), QLineEdit::Password) << n;
    EXPECT_TRUE(start.find<QPushButton>("okButton")->isDefault());
    EXPECT_EQ(start.find<QPushButton>("okButton")->text(), QStringLiteral("确定"));

    QMenu *menu = start.find<QMenu>("settingsMenu");
    EXPECT_EQ(menu->title(), QStringLiteral("设置"));
    QStringList items;
    for (QAction *a : menu->actions())
        items << a->text();
    // Compared as a whole list, so the order and the number of the items are checked along with
    // their texts.
    EXPECT_EQ(items, (QStringList{"单位名称", "月租标准", "欠费提醒", "管理员密码", "操作员密码1", "操作员密码2"}));

    // The tooltip is rich text, where a plain line break would become a space, so it has <br/>
    // where kHint has \r\n.
    EXPECT_TRUE(w.toolTip().contains(QStringLiteral("初次使用者请先在本窗口<br/>设置菜单下设置月租标准")));
    EXPECT_TRUE(w.toolTip().contains(QStringLiteral("宋体")));
    EXPECT_TRUE(w.toolTip().contains(QStringLiteral("font-size:16pt")));
    EXPECT_EQ(LoginWindow::kHint, QStringLiteral("初次使用者请先在本窗口\r\n设置菜单下设置月租标准"));
}

TEST_F(LoginWindowTest, SettingItemsUnmaskBoxTwo)
{
    settingsReady();
    const struct {
        const char *action;
        LoginJob job;
        const char *prompt;
    } items[] = {{"unitNameAction", LoginJob::SetUnitName, "输入贵单位名称"},
                 {"monthlyFeeAction", LoginJob::SetMonthlyFee, "输入月收视费标准"},
                 {"arrearsThresholdAction", LoginJob::SetArrearsThreshold, "输入提醒催收的欠费额度"}};
    for (const auto &item : items) {
        // A new window for each item, because box 2 stays unmasked once an item has unmasked it.
        // In a shared window the echo mode check would prove nothing after the first item.
        Start start(services());
        start.choose(item.action);
        EXPECT_EQ(start.window->job(), item.job);
        EXPECT_EQ(start.box(2)->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(start.find<QLabel>("promptLabel")->text(), QString::fromUtf8(item.prompt));
        EXPECT_TRUE(start.box(1)->isHidden());
        EXPECT_TRUE(start.box(3)->isHidden());
    }
}

TEST_F(LoginWindowTest, PasswordItemsShowTheChangeLayout)
{
    settingsReady();
    const struct {
        const char *action;
        LoginJob job;
    } items[] = {{"adminPasswordAction", LoginJob::SetAdminPassword},
                 {"operator1PasswordAction", LoginJob::SetOperator1Password},
                 {"operator2PasswordAction", LoginJob::SetOperator2Password}};
    for (const auto &item : items) {
        Start start(services());
        start.choose(item.action);
        EXPECT_EQ(start.window->job(), item.job);
        EXPECT_FALSE(start.box(1)->isHidden());
        EXPECT_FALSE(start.box(3)->isHidden());
        EXPECT_TRUE(start.find<QLabel>("promptLabel")->isHidden());
        EXPECT_EQ(start.find<QLabel>("passwordCaption")->text(),
                  QStringLiteral(" 旧密码                           新密码"));
        // focusWidget() gives the child that would have the focus if the window were active, so
        // this works without showing it.
        EXPECT_EQ(start.window->focusWidget(), start.box(1));
        EXPECT_EQ(start.box(2)->echoMode(), QLineEdit::Password);
    }
    Start start(services());
    // Both items are chosen in one window on purpose. The fee item switches box 2 to plain text
    // and the password item leaves it so, while in the fresh windows above box 2 is still masked.
    start.choose("monthlyFeeAction");
    start.choose("adminPasswordAction");
    EXPECT_EQ(start.box(2)->echoMode(), QLineEdit::Normal) << "box 2 keeps the masking it had";
}

TEST_F(LoginWindowTest, EachJobStartsWithEmptyBoxes)
{
    settingsReady();
    Start start(services());
    // The sequence moves between plain settings, from a setting to a password, between two
    // passwords and back to a setting. The fee item stands at both ends so that a return to an
    // earlier job is covered too.
    for (const char *action : {"monthlyFeeAction", "arrearsThresholdAction", "unitNameAction", "adminPasswordAction",
                               "operator1PasswordAction", "monthlyFeeAction"}) {
        for (int n : {1, 2, 3})
            start.box(n)->setText(QStringLiteral("30"));
        start.choose(action);
        for (int n : {1, 2, 3})
            EXPECT_EQ(start.box(n)->text(), QString()) << action << " box " << n;
    }
}

TEST_F(LoginWindowTest, EnterMovesThroughThePasswordBoxes)
{
    settingsReady();
    Start start(services());
    start.window->show();
    start.choose("adminPasswordAction");
    start.box(1)->setText("a");
    start.pressEnter(start.box(1));
    EXPECT_EQ(start.window->focusWidget(), start.box(2));
    start.box(2)->setText("n");
    start.pressEnter(start.box(2));
    EXPECT_EQ(start.window->focusWidget(), start.box(3));
    EXPECT_TRUE(prompts.shown().isEmpty()) << "Enter in box 1 and 2 sends nothing";
    start.box(3)->setText("n");
    prompts.expectMessage(QStringLiteral("管理员密码已更换"));
    // Just the last box submits. The old password "a" matches and both new entries are "n", so the
    // change is stored and the program ends.
    start.pressEnter(start.box(3));
    EXPECT_EQ(start.programEnded, 1);
    EXPECT_TRUE(passwordMatches(stored(settings::AdminPassword).toByteArray(), "n"));
}

TEST_F(LoginWindowTest, LoginByEachRole)
{
    settingsReady();
    const struct {
        const char *password;
        const char *role;
    } cases[] = {{"a", "管理员"}, {"b", "操作员1"}, {"c", "操作员2"}};
    // The window has no field for a user name; the password alone decides the role. Each password
    // gets its own start because a login closes the window.
    for (const auto &c : cases) {
        Start start(services());
        start.box(2)->setText(QString::fromUtf8(c.password));
        start.clickOk();
        EXPECT_EQ(start.mainWindowOpened, 1) << c.password;
        EXPECT_EQ(start.run.role, QString::fromUtf8(c.role));
    }
}

TEST_F(LoginWindowTest, ClosingTheWindowEndsTheProgram)
{
    settingsReady();
    for (const bool escape : {false, true}) {
        Start start(services());
        start.window->show();
        if (escape) {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent to box 2, where the focus would be in use. The line edit does not handle
            // Escape, so the key travels up to the window.
            QApplication::sendEvent(start.box(2), &event);
        } else {
            start.window->close();
        }
        // Exactly 1: closing must report the end once, whichever way the window is closed.
        EXPECT_EQ(start.programEnded, 1) << escape;
        EXPECT_EQ(start.mainWindowOpened, 0);
    }
}

TEST_F(LoginWindowTest, WrongPasswordKeepsTheWindow)
{
    settingsReady();
    Start start(services());
    start.box(2)->setText("x");
    prompts.expectMessage(QStringLiteral("密码不对"), PromptIcon::Warning, kWarningTitle);
    start.clickOk();
    EXPECT_EQ(start.mainWindowOpened, 0);
    EXPECT_EQ(start.programEnded, 0);
    // The same window takes the second attempt, so a wrong password must leave the login usable.
    start.box(2)->setText("b");
    start.clickOk();
    EXPECT_EQ(start.run.role, QStringLiteral("操作员1"));
}

TEST_F(LoginWindowTest, PasswordChangeRefusals)
{
    settingsReady();
    const struct {
        const char *what;
        const char *action;
        // Each row breaks one condition. The administrator's "a" does not stand in for operator
        // 1's old password, "b" is valid but not the administrator's, and in the last row "c" is
        // right but "n" and "m" differ. All three give the same message, which does not say which
        // entry was wrong.
        const char *oldPassword, *newPassword, *again;
    } cases[] = {{"administrator's password in the operator 1 job", "operator1PasswordAction", "a", "n", "n"},
                 {"wrong old password", "adminPasswordAction", "b", "n", "n"},
                 {"new passwords differ", "operator2PasswordAction", "c", "n", "m"}};
    for (const auto &c : cases) {
        Start start(services());
        start.choose(c.action);
        start.box(1)->setText(c.oldPassword);
        start.box(2)->setText(c.newPassword);
        start.box(3)->setText(c.again);
        prompts.expectMessage(QStringLiteral("旧密码不符或者两次输入新密码不一样"), PromptIcon::Warning, kWarningTitle);
        start.clickOk();
        EXPECT_EQ(start.programEnded, 0) << c.what;
        EXPECT_EQ(start.mainWindowOpened, 0) << c.what;
    }
    // Read from disk after all the refusals, so this shows that none of them changed a stored
    // password.
    EXPECT_TRUE(passwordMatches(stored(settings::AdminPassword).toByteArray(), "a"));
    EXPECT_TRUE(passwordMatches(stored(settings::Operator1Password).toByteArray(), "b"));
    EXPECT_TRUE(passwordMatches(stored(settings::Operator2Password).toByteArray(), "c"));
}

TEST_F(LoginWindowTest, ChangedPasswordLogsInAtTheNextStart)
{
    settingsReady();
    {
        Start start(services());
        start.choose("operator2PasswordAction");
        start.box(1)->setText("c");
        // Characters outside ASCII check that the change and the later login turn the text into
        // the same bytes before hashing.
        start.box(2)->setText(QStringLiteral("新的"));
        start.box(3)->setText(QStringLiteral("新的"));
        prompts.expectMessage(QStringLiteral("操作员密码2已更换"));
        start.clickOk();
        EXPECT_EQ(start.programEnded, 1);
    }
    Start start(services());
    start.box(2)->setText(QStringLiteral("新的"));
    start.clickOk();
    EXPECT_EQ(start.run.role, QStringLiteral("操作员2"));
}

TEST_F(LoginWindowTest, UnitNameAndFeeGuards)
{
    settingsReady();
    {
        Start start(services());
        start.choose("monthlyFeeAction");
        // The refused text leaves the window open and the fee job active, so the correction below
        // needs no new choice from the menu.
        start.box(2)->setText(QStringLiteral("三十"));
        prompts.expectMessage(QStringLiteral("月租标准必须是数字,请重新输入"), PromptIcon::Warning, kWarningTitle);
        start.clickOk();
        EXPECT_EQ(start.programEnded, 0);
        start.box(2)->setText(QStringLiteral("40"));
        prompts.expectMessage(QStringLiteral("月租标准设置成功"));
        start.clickOk();
        EXPECT_EQ(start.programEnded, 1);
    }
    EXPECT_DOUBLE_EQ(stored(settings::MonthlyFee).toDouble(), 40);
    Start start(services());
    start.choose("unitNameAction");
    start.box(2)->setText(QStringLiteral("城关广电站"));
    prompts.expectMessage(QStringLiteral("个性化设计窗口成功"), PromptIcon::None, QStringLiteral("好消息："));
    start.clickOk();
    EXPECT_EQ(start.programEnded, 1);
    EXPECT_EQ(stored(settings::UnitName).toString(), QStringLiteral("城关广电站"));
}

TEST_F(LoginWindowTest, RecreatedSettingsAreRefusedAtLogin)
{
    // The subscriber database is 300 days old and the settings 1 day old, so the settings are 299
    // days younger than the data they belong to. The password "a" is right, yet the login is
    // refused, and unlike a wrong password this ends the program.
    writeSubscribers(clock.now().addDays(-300));
    settingsReady(); // a day old: younger than the subscriber database
    Start start(services());
    start.box(2)->setText("a");
    prompts.expectMessage(QStringLiteral("非法操作!可能是原密码文件被删除,请与软件作者联系"));
    start.clickOk();
    EXPECT_EQ(start.mainWindowOpened, 0);
    EXPECT_EQ(start.programEnded, 1);
}

// A pair that does not open at all gets the restore a damaged pair gets at the main
// window's open: after any role's password, the administrator's password, the list,
// the restore; then the login goes on, and the day's backup is made of what was restored.
TEST_F(LoginWindowTest, ASubscriberDatabaseThatDoesNotOpenIsRestoredAtTheLogin)
{
    settingsReady();
    // Created at the clock's time, a day after the settings, so the age check does not stand in
    // the way of the restore. The backup is copied before the pair is cut, and the warning is
    // queued after the cut because its text depends on the damage.
    subscribersWithABackup(clock.now());
    const QByteArray cut = cutSubscribers();
    expectUnfinishedBackup();
    Start start(services());
    ASSERT_TRUE(start.window->isReady());

    start.box(2)->setText("b");
    prompts.expectQuestion(restoreOffer(), true);
    expectRestoreOfTheBackup();
    // Must exist before the click: the offer, the list and the restore all run inside clickOk(),
    // which returns when the login has finished.
    const auto choose = chooseTheBackup();
    start.clickOk();

    EXPECT_EQ(start.mainWindowOpened, 1);
    EXPECT_EQ(start.run.role, QStringLiteral("操作员1"));
    EXPECT_EQ(start.programEnded, 0);
    EXPECT_TRUE(RecordDb::open(file(files::kSubscribers)).isOk());
    // The damaged file is kept byte for byte under 恢复前备份, not discarded by the restore.
    EXPECT_EQ(bytesOf(file(QStringLiteral("恢复前备份/xdgj.kvf"))), cut);
    // The day's folder is named after the fixed clock's date. It must hold the restored pair and
    // not the damaged one that the start could not copy.
    EXPECT_EQ(bytesOf(file(QStringLiteral("2009年1月5日/xdgj.kvf"))), bytesOf(file(files::kSubscribers)));
    EXPECT_EQ(unfinishedBackups(), QStringList());
}

TEST_F(LoginWindowTest, ASubscriberDatabaseThatDoesNotOpenAndIsNotRestoredEndsTheProgram)
{
    settingsReady();
    const struct {
        const char *what;
        // A function rather than fixed text, because the offer can be worded only after the pair
        // has been cut inside the loop. Neither script reaches the backup list, so no
        // chooseTheBackup() is needed.
        std::function<void(test::ScriptedPrompts &, const QString &offer)> script;
    } cases[] = {
        {"offer declined", [](test::ScriptedPrompts &p, const QString &offer) { p.expectQuestion(offer, false); }},
        {"wrong administrator password",
         [](test::ScriptedPrompts &p, const QString &offer) {
             p.expectQuestion(offer, true)
                 .expectInput(QStringLiteral("请输入管理员密码"), QStringLiteral("恢复数据"), {true, QStringLiteral("b")})
                 .expectMessage(QStringLiteral("管理员密码不对，没有恢复"), PromptIcon::Warning);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous round's pair and backup, since the copies would otherwise find
        // their targets already there.
        RecordDb::removeFiles(file(files::kSubscribers));
        QDir(file(files::kOnDemandBackupDir)).removeRecursively();
        subscribersWithABackup(clock.now());
        const QByteArray cut = cutSubscribers();
        expectUnfinishedBackup();
        Start start(services());
        start.box(2)->setText("a");
        c.script(prompts, restoreOffer());
        start.clickOk();
        EXPECT_EQ(start.programEnded, 1);
        EXPECT_EQ(start.mainWindowOpened, 0);
        EXPECT_EQ(bytesOf(file(files::kSubscribers)), cut);
        // Checked in each round, so an expected prompt that did not come up is reported under the
        // case it belongs to.
        prompts.verify();
    }
}

// Deleting the settings database clears the passwords; a pair that does not open
// must not be a way round the check that refuses such settings. A restored pair
// counts as made when it came, so the backup is what is checked.
TEST_F(LoginWindowTest, SettingsMadeAnewRestoreNothingAtTheLogin)
{
    settingsReady(); // a day old
    // The backup carries the creation time of 300 days ago, 299 days before the settings. The cut
    // pair cannot supply its own date, so the refusal rests on the backup chosen from the list.
    subscribersWithABackup(clock.now().addDays(-300));
    const QByteArray cut = cutSubscribers();
    expectUnfinishedBackup();
    Start start(services());
    start.box(2)->setText("a");
    // The administrator's password is accepted and the list opens, but the refusal takes the place
    // of the confirmation. No question about restoring may come up.
    prompts.expectQuestion(restoreOffer(), true)
        .expectInput(QStringLiteral("请输入管理员密码"), QStringLiteral("恢复数据"), {true, QStringLiteral("a")})
        .expectMessage(QStringLiteral("非法操作!可能是原密码文件被删除,请与软件作者联系"));
    const auto choose = chooseTheBackup();
    start.clickOk();
    EXPECT_EQ(start.mainWindowOpened, 0);
    EXPECT_EQ(start.programEnded, 1);
    EXPECT_EQ(bytesOf(file(files::kSubscribers)), cut);
    // This folder is where a restore puts the replaced files, so its absence shows that the
    // refusal came before anything was moved.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("恢复前备份"))));
}

// Another copy of the program held the pair at the start, so the day's backup lacks
// it; once that copy has ended, the login makes the backup whole.
TEST_F(LoginWindowTest, TheLoginMakesTheBackupThatAnotherCopyKeptTheStartFromMaking)
{
    settingsReady();
    writeSubscribers(clock.now());
    {
        test::ChildProcess otherCopy("othercopy", dir.path());
        // Waits until the child really holds the pair. Without this the start could reach the
        // files first and make a complete backup.
        ASSERT_EQ(otherCopy.nextLine(), "holding");
        expectUnfinishedBackup();
        Start start(services());
        EXPECT_EQ(unfinishedBackups(), QStringList{QStringLiteral("2009年1月5日未完成")});
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("2009年1月5日未完成/xdgj.kvf"))));

        start.box(2)->setText("a");
        // A pair in use gets this plain warning and no offer to restore, unlike one that is cut
        // short. The text is built while the child still holds the file.
        prompts.expectMessage(QStringLiteral("无法读取用户数据库 xdgj.kvf,可能正被另一个程序使用或已损坏,暂时不能登录。\n")
                                  + RecordDb::open(file(files::kSubscribers), ShareMode::Shared, OpenCheck::Header).message(),
                              PromptIcon::Warning, kWarningTitle);
        start.clickOk();
        EXPECT_EQ(start.mainWindowOpened, 0);

        // Killing the process makes the system release its handles. Box 2 still contains "a", so
        // the second click repeats the same login, now with the pair free.
        ASSERT_TRUE(otherCopy.kill());
        start.clickOk();
        EXPECT_EQ(start.mainWindowOpened, 1);
    }
    const QString folder = file(QStringLiteral("2009年1月5日"));
    // The settings pair is compared too, so the finished folder must hold all four files and match
    // what is on disk now.
    for (const QString &name : {files::kSubscribers, files::kSubscribersMemo, files::kSettings, files::kSettingsMemo})
        EXPECT_EQ(bytesOf(QDir(folder).filePath(name)), bytesOf(file(name))) << name.toStdString();
    EXPECT_EQ(unfinishedBackups(), QStringList());
}

// Renders both layouts for a look; checks that the controls stay inside the window.
TEST_F(LoginWindowTest, RendersBothLayouts)
{
    settingsReady();
    Start start(services());
    start.window->show();
    const QString out = QDir::temp().filePath(QStringLiteral("vendrel-login-%1.png"));
    EXPECT_TRUE(start.window->grab().save(out.arg("normal")));
    QMenu *menu = start.find<QMenu>("settingsMenu");
    menu->adjustSize();
    EXPECT_TRUE(menu->grab().save(out.arg("menu")));
    start.choose("monthlyFeeAction");
    EXPECT_TRUE(start.window->grab().save(out.arg("setting")));
    start.choose("adminPasswordAction");
    EXPECT_TRUE(start.window->grab().save(out.arg("password")));
    // Runs after the last choice, so it looks at the password layout. Hidden controls are passed
    // over, and so are children that are windows of their own, such as menus, whose positions are
    // not bound to this window.
    for (QWidget *child : start.window->findChildren<QWidget *>()) {
        if (child->isVisibleTo(start.window.get()) && child->isWindow() == false) {
            // A child's position is relative to its direct parent, so it is mapped to the window
            // before the comparison.
            const QRect inWindow(child->mapTo(start.window.get(), QPoint(0, 0)), child->size());
            EXPECT_TRUE(start.window->rect().contains(inWindow)) << child->objectName().toStdString();
        }
    }
}

} // namespace
