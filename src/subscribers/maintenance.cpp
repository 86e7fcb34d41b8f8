/*
 * Turns the texts of the editor's boxes into checked field values and writes them as an add, a
 * modify or a delete. Adding and modifying test the name, the village and then the values, and
 * only after that is a transaction opened, so refused input never reaches the database. All three
 * changes go through journaled, which reads the household, changes it, appends the entry and
 * commits. The outcome comes back with a notice and, where one box is at fault, its field number.
 */
#include "subscribers/maintenance.h"

#include "common/daterange.h"
#include "common/gbk.h"
#include "common/money.h"
#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/villageregistry.h"
#include "subscribers/villages.h"

#include <algorithm>
#include <functional>

namespace vendrel {

namespace {

const Notice kEmptyName{QStringLiteral("姓名不能没有吧"), PromptIcon::Error, QStringLiteral("错误询问：")};
// Copies kEmptyName, so it has to stay below it: objects in one file are initialised from top to
// bottom.
const EditResult kNameRefused{EditOutcome::EmptyName, kEmptyName, sub::Name};

// An error means that the registry could not be read, false that it was read and the address did
// not pass; callers answer the two differently. The registry is read on each call, so a village
// registered a moment ago counts at the next try.
Result<bool> villageRegistered(FileSystem &files, const QString &registryPath, const QString &address)
{
    const Result<QStringList> villages = readVillages(files, registryPath);
    if (!villages)
        return villages.status();
    return passesVillageCheck(address, *villages);
}

Notice plain(const QString &text)
{
    return {text, PromptIcon::None, {}};
}

// The default field 0 is for refusals that no single box caused, such as having no subscriber
// selected.
EditResult refused(const QString &text, int field = 0)
{
    return {EditOutcome::Refused, plain(text), field};
}

EditResult failed(const QString &text)
{
    return {EditOutcome::Failed, plain(text)};
}

int maxBytes(int field)
{
    // Field numbers start at 1, the list at 0.
    return subscriberFields()[field - 1].maxLength;
}

// A text box checked against its field as the database would store it.
Status checkText(const QString &box, const QString &text, int field)
{
    const Result<QByteArray> bytes = gbk::encode(text);
    if (!bytes || hasControlCharacter(text))
        return Status::error(StatusCode::RefusedInput, QStringLiteral("“%1”栏中有无法保存的字符，请改一改").arg(box));
    // The limit counts GBK bytes, not characters: a field of 20 bytes takes 20 Latin letters or 10
    // Chinese characters, which is why the message also gives max / 2.
    const int max = maxBytes(field);
    if (bytes->size() > max)
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("“%1”栏的内容过长(最多%2个字节，即%3个汉字)").arg(box).arg(max).arg(max / 2));
    return {};
}

Result<QDateTime> dateBox(const QString &box, const QString &text, const QDate &today)
{
    // A date that reads well but lies outside the range gets its own message; the one about
    // formats below is for text that parseDate cannot read.
    if (std::optional<QDateTime> date = parseDate(text)) {
        if (!isTypedDateInRange(*date, today))
            return Status::error(StatusCode::RefusedInput, typedDateOutOfRangeMessage(box, today));
        return *date;
    }
    return Status::error(StatusCode::RefusedInput,
                         QStringLiteral("“%1”栏的日期无法识别，请按\"20020101\"、\"2002-1-1\"、\"2002/1/1\"或“2002年1月1日”的格式填写")
                             .arg(box));
}

// The telephone number is stored as an integer: digits only (leading zeros are lost).
// Blanks, dashes and brackets that people write in numbers ("(0371) 612-3456") are
// taken out first. Read by hand: an import checks a number a row on every core,
// and patterns share a lock.
Result<qlonglong> phoneBox(const QString &text)
{
    static const QString separators = QStringLiteral(" \t\n\v\f\r-－—–()（）[]【】");
    QString digits;
    for (const QChar c : text) {
        if (separators.contains(c))
            continue;
        // Compares with '0' to '9' directly, so full-width digits are refused. The length is
        // tested before the digit is appended: the 19th digit is refused, while separators after
        // the 18th still pass. A number of 18 digits fits a qlonglong, so the conversion below
        // cannot overflow.
        if (c < u'0' || c > u'9' || digits.size() == 18)
            return Status::error(StatusCode::RefusedInput,
                                 QStringLiteral("“电话”栏只能填数字(可以带空格、横线或括号，最多18位数字)"));
        digits += c;
    }
    // "(0371) 612-3456" has become "03716123456" and is stored as 3716123456. A box that is empty
    // or holds only separators gives 0.
    return digits.toLongLong();
}

} // namespace

Result<Money> amountBoxValue(const QString &box, const QString &text)
{
    if (text.trimmed().isEmpty())
        return Money();
    Money amount;
    switch (const AmountProblem problem = parseMoney(text, amount)) {
    case AmountProblem::None:
        return amount;
    case AmountProblem::NotANumber:
        return Status::error(StatusCode::RefusedInput, QStringLiteral("“%1”栏只能填一个数").arg(box));
    default:
        return Status::error(StatusCode::RefusedInput, amountProblemText(problem, box, text));
    }
}

Status checkCurrentSubscriber(const RecordDb &db, EditAction action)
{
    if (db.recNo() >= 2 && !db.atEnd())
        return {};
    return Status::error(StatusCode::NotFound,
                         action == EditAction::Modify
                             ? QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定要修改的用户")
                             : QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定要删除的用户"));
}

bool hasControlCharacter(const QString &text)
{
    // The category covers U+0000 to U+001F and U+007F to U+009F, so a line break pasted into the
    // remarks is refused as well.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The boxes are checked in a fixed order and the first fault ends the check. The values are then
// empty, so a caller must look at refusal before using them.
FormFields formFieldValues(const SubscriberForm &form, bool withArrears, const QDate &today)
{
    const auto refuse = [](const Status &why, int field) { return FormFields{{}, why, field}; };
    for (const auto &[box, text, field] : {std::tuple{QStringLiteral("姓名"), form.name, int(sub::Name)},
                                           std::tuple{QStringLiteral("地址"), form.address, int(sub::Address)},
                                           std::tuple{QStringLiteral("用户编号"), form.userNumber, int(sub::UserNumber)},
                                           std::tuple{QStringLiteral("备注"), form.remarks, int(sub::Remarks)}}) {
        if (Status s = checkText(box, text, field); !s)
            return refuse(s, field);
    }
    const Result<qlonglong> phone = phoneBox(form.phone);
    if (!phone)
        return refuse(phone.status(), sub::Phone);
    const Result<Money> fee = amountBoxValue(QStringLiteral("初装费"), form.installFee);
    if (!fee)
        return refuse(fee.status(), sub::InstallFee);
    const Result<QDateTime> installed = dateBox(QStringLiteral("初装日期"), form.installDate, today);
    if (!installed)
        return refuse(installed.status(), sub::InstallDate);
    const Result<QDateTime> paidUntil = dateBox(QStringLiteral("收视截止"), form.paidUntil, today);
    if (!paidUntil)
        return refuse(paidUntil.status(), sub::PaidUntil);

    FormFields out;
    // Texts are stored as typed, without trimming; the other boxes go in as the converted number,
    // amount or date.
    out.values = {{sub::Name, form.name},         {sub::Address, form.address},
                  {sub::Phone, *phone},           {sub::InstallFee, fee->stored()},
                  {sub::InstallDate, *installed}, {sub::PaidUntil, *paidUntil},
                  {sub::Remarks, form.remarks},   {sub::UserNumber, form.userNumber}};
    // Without arrears the box is not even read, so a bad amount in it does not stop an add.
    if (withArrears) {
        const Result<Money> arrears = amountBoxValue(QStringLiteral("欠费金额"), form.arrears);
        if (!arrears)
            return refuse(arrears.status(), sub::Arrears);
        out.values.emplace_back(sub::Arrears, arrears->stored());
    }
    return out;
}

// Expects text that is already known to be refused: the first two faults are tested for, and
// whatever is left is reported as too long without measuring it.
QString refusedInputMessage(const QString &box, const QString &attempted, int field)
{
    if (hasControlCharacter(attempted))
        return QStringLiteral("“%1”栏不能填入控制字符(如换行、制表符、空字符)，这次输入没有填入").arg(box);
    if (!gbk::encode(attempted))
        return QStringLiteral("“%1”栏不能填入无法保存的字符(GBK字库中没有的字)，这次输入没有填入").arg(box);
    const int max = maxBytes(field);
    return QStringLiteral("“%1”栏最多能填%2个字节(即%3个汉字)，这次输入过长，没有填入").arg(box).arg(max).arg(max / 2);
}

namespace {

// The change and its journal entry in one transaction. The entry names the
// household before the change (or after it, for an add) and the fields it changed.
Status journaled(RecordDb &db, const std::function<Status(RecordDb &)> &change, JournalKind kind, const Actor &actor)
{
    // Every return before a commit leaves the change uncommitted, and the callers' "failed"
    // messages depend on that.
    RecordDb::Transaction transaction(db);
    if (!transaction.status())
        return transaction.status();
    SubscriberRecord before;
    if (kind != JournalKind::Add) {
        Result<SubscriberRecord> read = readSubscriber(db);
        if (!read)
            return read.status();
        before = *read;
    }
    // Made before the change because a deleted household can no longer be read afterwards. For a
    // delete this entry is the one written; an add or a modify replaces it below.
    JournalEntry entry = householdEntry(kind, db, before, {}, actor);
    if (Status s = change(db); !s)
        return s;
    if (kind != JournalKind::Delete) {
        // Reads whatever record db is on after the change, so an add has to leave db on the new
        // record for the entry to name the right household.
        const Result<SubscriberRecord> after = readSubscriber(db);
        if (!after)
            return after.status();
        entry = householdEntry(kind, db, before, *after, actor);
        entry.detail = changedFieldsText(before, *after);
        // Confirming a modify with nothing changed ends here: the transaction is committed without
        // a journal entry, and the caller still reports success.
        if (kind == JournalKind::Modify && entry.detail.isEmpty())
            return transaction.commit();
    } else {
        entry.detail = before.address;
    }
    if (Status s = appendJournal(db, entry); !s)
        return s;
    return transaction.commit();
}

} // namespace

EditResult addSubscriber(RecordDb &db, const SubscriberForm &form, FileSystem &files, const QString &registryPath,
                         const Actor &actor)
{
    if (form.name.isEmpty())
        return kNameRefused;
    const Result<bool> registered = villageRegistered(files, registryPath, form.address);
    if (!registered)
        return refused(registered.message(), sub::Address);
    if (!*registered)
        return {EditOutcome::VillageNotRegistered,
                plain(QStringLiteral("检测到即将加入的用户所在村名没有被注册，请先注册好村名")), sub::Address};

    // An add passes false, so arrears are not among the values. The actor's date serves as today
    // for the range of the typed dates.
    FormFields fields = formFieldValues(form, false, actor.now.date());
    if (!fields.refusal)
        return refused(fields.refusal.message(), fields.refusedField);
    // A new subscriber has never been rolled over: the reference date starts empty.
    fields.values.emplace_back(sub::Rollover, emptyDate());
    const Status added = journaled(db, [&](RecordDb &) { return db.add(fields.values); },
                                   JournalKind::Add, actor);
    if (!added)
        return failed(QStringLiteral("添加失败，请重试(%1)").arg(added.message()));
    return {EditOutcome::Written, {QStringLiteral("添加成功!"), PromptIcon::None, QStringLiteral("恭喜：")}};
}

EditResult modifySubscriber(RecordDb &db, const SubscriberForm &form, FileSystem &files, const QString &registryPath,
                            const Actor &actor)
{
    // Comes first because the remarks read below belong to the current record.
    if (Status s = checkCurrentSubscriber(db, EditAction::Modify); !s)
        return refused(s.message());
    // The stored remarks decide whether the household is suspended, not the box: deleting the mark
    // from the box does not lift a suspension.
    const QString storedRemarks = db.text(sub::Remarks);
    if (containsText(storedRemarks, kSuspendedMark))
        return {EditOutcome::Suspended, {QStringLiteral("该户已经报停目前无法修改"), PromptIcon::None, QStringLiteral("报歉:")}};
    if (containsText(form.remarks, kSuspendedMark))
        return {EditOutcome::RemarksRefused, plain(QStringLiteral("用此种方式报停无效")), sub::Remarks};
    // Only a newly typed mark is refused. If the stored remarks already hold it, the box may keep
    // it, so a household reopened earlier can still be edited.
    if (containsText(form.remarks, kReopenedMark) && !containsText(storedRemarks, kReopenedMark))
        return {EditOutcome::RemarksRefused, plain(QStringLiteral("用此种方式开通无效")), sub::Remarks};
    // A record without a name would drop out of the scans that skip the system record.
    if (form.name.isEmpty())
        return kNameRefused;
    // An address left as it was is checked too: if it does not pass, no other box of the household
    // can be changed until its village is registered.
    const Result<bool> registered = villageRegistered(files, registryPath, form.address);
    if (!registered)
        return refused(registered.message(), sub::Address);
    if (!*registered)
        return {EditOutcome::VillageNotRegistered,
                plain(QStringLiteral("检测到即将修改的用户所在村名没有被注册，请先注册好村名")), sub::Address};

    const FormFields fields = formFieldValues(form, true, actor.now.date());
    if (!fields.refusal)
        return refused(fields.refusal.message(), fields.refusedField);
    if (Status s = journaled(db, [&](RecordDb &) { return db.modify(fields.values); }, JournalKind::Modify, actor);
        !s)
        return failed(QStringLiteral("修改失败，请重试"));
    return {EditOutcome::Written, {QStringLiteral("修改成功!"), PromptIcon::None, QStringLiteral("请放心：")}};
}

EditResult deleteSubscriber(RecordDb &db, const Actor &actor)
{
    if (Status s = checkCurrentSubscriber(db, EditAction::Delete); !s)
        return refused(s.message());
    if (Status s = journaled(db, [](RecordDb &d) { return d.removeCurrent(); }, JournalKind::Delete, actor); !s)
        return failed(QStringLiteral("删除失败，请重试(%1)").arg(s.message()));
    return {EditOutcome::Written, {QStringLiteral("已删除!"), PromptIcon::Information, QStringLiteral("告知：")}};
}

} // namespace vendrel
