#include "subscribers/maintenance.h"

#include "common/gbk.h"
#include "common/textconv.h"
#include "session/session.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/villageregistry.h"
#include "subscribers/villages.h"

#include <QRegularExpression>

namespace vendrel {

namespace {

const Notice kEmptyName{QStringLiteral("姓名不能没有吧"), PromptIcon::Error, QStringLiteral("错误询问：")};

bool villageRegistered(const Session &session, const QString &address)
{
    return passesVillageCheck(address, readVillages(session.file(files::kVillages)));
}

Notice plain(const QString &text)
{
    return {text, PromptIcon::None, {}};
}

EditResult refused(const QString &text)
{
    return {EditOutcome::Refused, plain(text)};
}

EditResult failed(const QString &text)
{
    return {EditOutcome::Failed, plain(text)};
}

// A text box checked against its field as the database would store it.
Status checkText(const QString &box, const QString &text, int field)
{
    const Result<QByteArray> bytes = gbk::encode(text);
    if (!bytes)
        return Status::error(QStringLiteral("“%1”栏中有无法保存的字符，请改一改").arg(box));
    const int max = subscriberFields()[field - 1].maxLength;
    if (bytes->size() > max)
        return Status::error(QStringLiteral("“%1”栏的内容过长(最多%2个字节，即%3个汉字)").arg(box).arg(max).arg(max / 2));
    return {};
}

Result<QDateTime> dateBox(const QString &box, const QString &text)
{
    if (std::optional<QDateTime> date = parseDate(text))
        return *date;
    return Status::error(QStringLiteral("“%1”栏的日期无法识别，请按\"20020101\"或“2002年1月1日”的格式填写").arg(box));
}

Result<double> numberBox(const QString &box, const QString &text)
{
    if (std::optional<double> number = parseNumber(text))
        return *number;
    return Status::error(QStringLiteral("“%1”栏只能填一个数").arg(box));
}

// The telephone number is stored as an integer: digits only (leading zeros are lost).
Result<qlonglong> phoneBox(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{0,18}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return Status::error(QStringLiteral("“电话”栏只能填数字(不要加横线或空格，最多18位)"));
    return t.toLongLong();
}

} // namespace

Status checkCurrentSubscriber(const Session &session, EditAction action)
{
    const RecordDb *db = session.subscribers.get();
    if (db && db->recNo() >= 2 && !db->atEnd())
        return {};
    return Status::error(action == EditAction::Modify
                             ? QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定要修改的用户")
                             : QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定要删除的用户"));
}

Result<FieldValues> formFieldValues(const SubscriberForm &form, bool withArrears)
{
    for (const auto &[box, text, field] : {std::tuple{QStringLiteral("姓名"), form.name, int(sub::Name)},
                                           std::tuple{QStringLiteral("地址"), form.address, int(sub::Address)},
                                           std::tuple{QStringLiteral("用户编号"), form.userNumber, int(sub::UserNumber)},
                                           std::tuple{QStringLiteral("备注"), form.remarks, int(sub::Remarks)}}) {
        if (Status s = checkText(box, text, field); !s)
            return s;
    }
    const Result<qlonglong> phone = phoneBox(form.phone);
    if (!phone)
        return phone.status();
    const Result<double> fee = numberBox(QStringLiteral("初装费"), form.installFee);
    if (!fee)
        return fee.status();
    const Result<QDateTime> installed = dateBox(QStringLiteral("初装日期"), form.installDate);
    if (!installed)
        return installed.status();
    const Result<QDateTime> paidUntil = dateBox(QStringLiteral("收视截止"), form.paidUntil);
    if (!paidUntil)
        return paidUntil.status();

    FieldValues values{{sub::Name, form.name},          {sub::Address, form.address},
                       {sub::Phone, *phone},            {sub::InstallFee, *fee},
                       {sub::InstallDate, *installed},  {sub::PaidUntil, *paidUntil},
                       {sub::Remarks, form.remarks},    {sub::UserNumber, form.userNumber}};
    if (withArrears) {
        const Result<double> arrears = numberBox(QStringLiteral("欠费金额"), form.arrears);
        if (!arrears)
            return arrears.status();
        values.emplace_back(sub::Arrears, *arrears);
    }
    return values;
}

EditResult addSubscriber(Session &session, const SubscriberForm &form)
{
    if (form.name.isEmpty())
        return {EditOutcome::EmptyName, kEmptyName};
    if (!villageRegistered(session, form.address))
        return {EditOutcome::VillageNotRegistered,
                plain(QStringLiteral("检测到即将加入的用户所在村名没有被注册，请先注册好村名"))};
    if (!session.subscribers)
        return refused(QStringLiteral("用户数据库没有打开，无法添加"));

    Result<FieldValues> values = formFieldValues(form, false);
    if (!values)
        return refused(values.message());
    // A new subscriber has never been rolled over: the reference date starts empty.
    values->emplace_back(sub::Rollover, emptyDate());
    if (Status s = session.subscribers->add(*values); !s)
        return failed(QStringLiteral("添加失败，请重试(%1)").arg(s.message()));
    return {EditOutcome::Written, {QStringLiteral("添加成功!"), PromptIcon::None, QStringLiteral("恭喜：")}};
}

EditResult modifySubscriber(Session &session, const SubscriberForm &form)
{
    if (Status s = checkCurrentSubscriber(session, EditAction::Modify); !s)
        return refused(s.message());
    RecordDb &db = *session.subscribers;
    const QString storedRemarks = db.text(sub::Remarks);
    if (containsText(storedRemarks, kSuspendedMark))
        return {EditOutcome::Suspended, {QStringLiteral("该户已经报停目前无法修改"), PromptIcon::None, QStringLiteral("报歉:")}};
    if (containsText(form.remarks, kSuspendedMark))
        return {EditOutcome::RemarksRefused, plain(QStringLiteral("用此种方式报停无效"))};
    if (containsText(form.remarks, kReopenedMark) && !containsText(storedRemarks, kReopenedMark))
        return {EditOutcome::RemarksRefused, plain(QStringLiteral("用此种方式开通无效"))};
    // A record without a name would drop out of the scans that skip the system record.
    if (form.name.isEmpty())
        return {EditOutcome::EmptyName, kEmptyName};
    if (!villageRegistered(session, form.address))
        return {EditOutcome::VillageNotRegistered,
                plain(QStringLiteral("检测到即将修改的用户所在村名没有被注册，请先注册好村名"))};

    const Result<FieldValues> values = formFieldValues(form, true);
    if (!values)
        return refused(values.message());
    if (Status s = db.modify(*values); !s)
        return failed(QStringLiteral("修改失败，请重试"));
    return {EditOutcome::Written, {QStringLiteral("修改成功!"), PromptIcon::None, QStringLiteral("请放心：")}};
}

EditResult deleteSubscriber(Session &session)
{
    if (Status s = checkCurrentSubscriber(session, EditAction::Delete); !s)
        return refused(s.message());
    if (Status s = session.subscribers->removeCurrent(); !s)
        return failed(QStringLiteral("删除失败，请重试(%1)").arg(s.message()));
    return {EditOutcome::Written, {QStringLiteral("已删除!"), PromptIcon::Information, QStringLiteral("告知：")}};
}

} // namespace vendrel
