#include "startup/loginconfirm.h"

#include "billing/householdfees.h"
#include "common/gbk.h"
#include "common/money.h"
#include "common/textconv.h"
#include "startup/adminpassword.h"
#include "startup/dailybackup.h"
#include "startup/passwords.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/subscriberdb.h"

#include <functional>
#include <optional>

namespace vendrel {

namespace {

const QString kWarningTitle = QStringLiteral("警告：");
const QString kSetFailed = QStringLiteral("设置失败");

Notice plain(const QString &text)
{
    return {text, PromptIcon::None, QString()};
}

Notice warning(const QString &text)
{
    return {text, PromptIcon::Warning, kWarningTitle};
}

bool isPasswordJob(LoginJob job)
{
    return job == LoginJob::SetAdminPassword || job == LoginJob::SetOperator1Password
           || job == LoginJob::SetOperator2Password;
}

// Goes to the first record, which holds the settings, before the write, so callers need not care
// where the cursor stands.
Status writeSetting(RecordDb &db, int field, const QVariant &value)
{
    db.first();
    return db.modify({{field, value}});
}

struct PasswordJob {
    LoginJob job;
    int field;
    QString changed;
};

const PasswordJob kPasswordJobs[] = {
    {LoginJob::SetAdminPassword, settings::AdminPassword, QStringLiteral("管理员密码已更换")},
    {LoginJob::SetOperator1Password, settings::Operator1Password, QStringLiteral("操作员密码1已更换")},
    {LoginJob::SetOperator2Password, settings::Operator2Password, QStringLiteral("操作员密码2已更换")},
};

struct Role {
    int field;
    QString name;
};

const QString kAdministrator = QStringLiteral("管理员");

const Role kRoles[] = {
    {settings::AdminPassword, kAdministrator},
    {settings::Operator1Password, QStringLiteral("操作员1")},
    {settings::Operator2Password, QStringLiteral("操作员2")},
};

// Passwords are compared only in the job that needs them: every check costs a hash.
std::optional<ConfirmOutcome> changePassword(RecordDb &db, LoginJob chosen, const LoginForm &form)
{
    for (const PasswordJob &job : kPasswordJobs) {
        // The two cheap comparisons come first, so a job that is not chosen, or new passwords that
        // differ, cost no hash.
        if (job.job != chosen || form.box2 != form.box3)
            continue;
        db.first();
        if (!passwordMatches(db.bytes(job.field), form.box1))
            continue;
        // Hashing comes before the write, so a password that cannot be encoded leaves the old one
        // in place and the window open.
        const Result<QByteArray> hashed = hashPassword(form.box3);
        if (!hashed)
            return ConfirmOutcome{{warning(hashed.message() + QStringLiteral(",请换一个新密码"))},
                                  AfterConfirm::Stay, {}};
        // The message follows the write, so a failed write is never reported as a change.
        const Status written = writeSetting(db, job.field, *hashed);
        return ConfirmOutcome{{plain(written ? job.changed : kSetFailed)}, AfterConfirm::EndProgram, {}};
    }
    // Another kind of job, a wrong old password and unequal new ones all end here; confirmLogin
    // tells them apart with isPasswordJob.
    return std::nullopt;
}

// Fee and threshold. A text that is no number, an empty box and 0 are refused: 0 is
// what "not set" means, so storing it would only make the next start refuse again.
// A negative fee is nonsense; a negative threshold is how the start-up reminders are
// switched off.
enum class Sign { PositiveOnly, AnyButZero };

// first: what must land before the setting is written (an error leaves the setting
// as it was; a refusal leaves the window for another try).
ConfirmOutcome setAmount(RecordDb &db, int field, const QString &text, const QString &what, Sign sign,
                         const QString &succeeded, const std::function<Status(Money)> &first = {})
{
    const auto refuse = [&](const QString &why) {
        return ConfirmOutcome{{warning(what + why + QStringLiteral(",请重新输入"))}, AfterConfirm::Stay, {}};
    };
    if (text.trimmed().isEmpty())
        return refuse(QStringLiteral("不能为空"));
    Money amount;
    switch (parseMoney(text, amount)) {
    case AmountProblem::None:
        break;
    case AmountProblem::NotANumber:
        return refuse(QStringLiteral("必须是数字"));
    case AmountProblem::TooPrecise:
        return refuse(QStringLiteral("只记到分,不能超过两位小数"));
    case AmountProblem::NotStorable:
        return refuse(QStringLiteral("不能超过") + moneyText(Money::fromFen(Money::kMaxStorableFen)) + u'元');
    }
    if (amount.isZero())
        return refuse(sign == Sign::PositiveOnly ? QStringLiteral("不能为0")
                                                 : QStringLiteral("不能为0(填负数则不再提醒)"));
    if (sign == Sign::PositiveOnly && amount < Money())
        return refuse(QStringLiteral("不能是负数"));
    if (first)
        if (const Status s = first(amount); !s)
            return {{warning(s.message())},
                    s.code() == StatusCode::RefusedInput ? AfterConfirm::Stay : AfterConfirm::EndProgram,
                    {}};
    const Status written = writeSetting(db, field, amount.stored());
    return {{plain(written ? succeeded : kSetFailed)}, AfterConfirm::EndProgram, {}};
}

// 标准's price is what every household pays from today: where there are households
// the administrator's password is asked, and the journal names the administrator.
Status setStandardFee(const Services &services, StartSettings &start, Money fee)
{
    const QString pair = services.file(files::kSubscribers);
    if (services.files.exists(pair)) {
        const InputAnswer typed =
            services.prompts.passwordInput(QStringLiteral("新的月租标准自今天起用于全体用户,请输入管理员密码"),
                                           QStringLiteral("月租标准"));
        start.db->first();
        if (!typed.confirmed || !passwordMatches(start.db->bytes(settings::AdminPassword), typed.text))
            return Status::error(StatusCode::RefusedInput, typed.confirmed
                                                               ? QStringLiteral("管理员密码不对,月租标准没有改变")
                                                               : QStringLiteral("月租标准没有改变"));
    }
    return setStandardFeeFromToday(services.files, pair, start.monthlyFee, fee,
                                   {kAdministrator, services.clock.now()});
}

ConfirmOutcome setUnitName(RecordDb &db, const QString &name)
{
    // The encoded bytes serve only the checks; the write below takes the name itself. The limit
    // counts GBK bytes, two for a Chinese character and one for an ASCII letter: were it 20, ten
    // Chinese characters would fit, but ten and a letter (21) would not.
    const Result<QByteArray> bytes = gbk::encode(name);
    const int limit = db.field(settings::UnitName).maxLength;
    if (!bytes)
        return {{warning(QStringLiteral("单位名称中有无法保存的字符,请重新输入"))}, AfterConfirm::Stay, {}};
    if (bytes->size() > limit)
        return {{warning(QStringLiteral("单位名称过长(最多%1个字节，即%2个汉字),请重新输入")
                             .arg(limit)
                             .arg(limit / 2))},
                AfterConfirm::Stay, {}};
    if (!writeSetting(db, settings::UnitName, name))
        return {{plain(kSetFailed)}, AfterConfirm::EndProgram, {}};
    return {{{QStringLiteral("个性化设计窗口成功"), PromptIcon::None, QStringLiteral("好消息：")}},
            AfterConfirm::EndProgram, {}};
}

// A settings database younger than the subscriber database was made anew, which
// would have cleared the passwords. A missing subscriber database (first login) passes.
std::optional<ConfirmOutcome> creationTimeRefusal(const Services &services, const QDateTime &settingsCreated)
{
    const QString path = services.file(files::kSubscribers);
    if (!services.files.exists(path))
        return std::nullopt;
    // Only its creation time is read: the main window's open checks the files whole.
    const Result<bool> madeAnew = settingsYoungerThan(settingsCreated, path);
    if (!madeAnew && madeAnew.code() == StatusCode::Locked)
        return ConfirmOutcome{{warning(QStringLiteral("无法读取用户数据库 xdgj.kvf,可能正被另一个程序使用或已损坏,"
                                                      "暂时不能登录。\n%1")
                                           .arg(madeAnew.message()))},
                              AfterConfirm::Stay, {}};
    // Files that no other copy holds and that still do not open are damaged: only a
    // backup mends them. The restore checks the backup against the settings, and
    // the login is tried again after it.
    if (!madeAnew)
        return ConfirmOutcome{{},
                              AfterConfirm::OfferRestore,
                              {},
                              QStringLiteral("无法读取用户数据库 xdgj.kvf,文件已损坏,不能登录。\n%1\r\n")
                                      .arg(madeAnew.message())
                                  + kRestoreFromBackup};
    if (*madeAnew)
        return ConfirmOutcome{{plain(kSettingsMadeAnew)}, AfterConfirm::EndProgram, {}};
    return std::nullopt;
}

} // namespace

ConfirmOutcome confirmLogin(const Services &services, StartSettings &start, LoginJob job, const LoginForm &form)
{
    RecordDb &db = *start.db;
    ConfirmOutcome outcome;

    if (start.monthlyFee.isZero() && job != LoginJob::SetMonthlyFee)
        return {{plain(QStringLiteral("你还没有设置月租标准,初次使用必须设置"))}, AfterConfirm::Stay, {}};

    if (std::optional<ConfirmOutcome> changed = changePassword(db, job, form))
        return *changed;
    if (isPasswordJob(job))
        outcome.notices << warning(QStringLiteral("旧密码不符或者两次输入新密码不一样"));

    if (form.box2Plain && job == LoginJob::SetMonthlyFee)
        return setAmount(db, settings::MonthlyFee, form.box2, QStringLiteral("月租标准"), Sign::PositiveOnly,
                         QStringLiteral("月租标准设置成功"),
                         [&](Money fee) { return setStandardFee(services, start, fee); });

    if (start.arrearsThreshold.isZero() && job != LoginJob::SetArrearsThreshold) {
        outcome.notices << plain(QStringLiteral("你还没有设置欠费提醒额度,初次使用必须设置"));
        return outcome;
    }

    if (form.box2Plain && job == LoginJob::SetArrearsThreshold)
        return setAmount(db, settings::ArrearsThreshold, form.box2, QStringLiteral("欠费提醒额度"),
                         Sign::AnyButZero, QStringLiteral("设置成功"));

    if (!form.box3Visible && job != LoginJob::SetUnitName && job != LoginJob::SetMonthlyFee
        && job != LoginJob::SetArrearsThreshold) {
        db.first();
        for (const Role &role : kRoles) {
            if (!passwordMatches(db.bytes(role.field), form.box2))
                continue;
            if (std::optional<ConfirmOutcome> refusal = creationTimeRefusal(services, start.created))
                return *refusal;
            outcome.run = RunSettings{start.monthlyFee, start.arrearsThreshold, start.unitName, role.name};
            // Nothing reads the settings again during the run.
            start.db.reset();
            // A start that could not back up (another copy held the files, or they
            // were damaged and have been restored since) leaves the day without a
            // backup; the main window is about to hold the pair for the whole run.
            if (Status backup = makeDailyBackup(services.files, services.locations, services.clock.today()); !backup)
                outcome.notices << warning(backup.message());
            outcome.next = AfterConfirm::OpenMainWindow;
            return outcome;
        }
        outcome.notices << warning(QStringLiteral("密码不对"));
    }

    if (form.box2Plain && job == LoginJob::SetUnitName)
        return setUnitName(db, form.box2);
    return outcome;
}

} // namespace vendrel
