/*
 * Builds journal entries, hands them to storage, and turns them into the words shown to the
 * operator. An entry starts either from a household's record before and after a change or from an
 * action on the data as a whole, and both take role and time from the Actor. The way back reads a
 * household's entries to find the payment that still stands. Functions that work on a household
 * use the current record of db, so its cursor must be on that household when they are called.
 */
#include "billing/journal.h"

#include "common/textconv.h"
#include "storage/layouts.h"

#include <set>

namespace vendrel {

JournalEntry householdEntry(JournalKind kind, const RecordDb &db, const SubscriberRecord &before,
                            const SubscriberRecord &after, const Actor &actor)
{
    // A deleted household has an empty after, so its name and number come from before. In other
    // cases the new ones are used, also when the change was to the name itself.
    const SubscriberRecord &named = after.name.isEmpty() ? before : after;
    JournalEntry entry;
    entry.time = actor.now;
    entry.role = actor.role;
    entry.kind = kind;
    // This id is the key lastStandingPayment looks entries up by. The record number next to it
    // comes from the cursor, so both must be read while db is still on the household. The amount
    // is not set here; the caller adds it.
    entry.household = db.currentOrigin().record;
    entry.recordNo = db.recNo();
    entry.name = named.name;
    entry.userNumber = named.userNumber;
    entry.paidUntilBefore = before.paidUntil;
    entry.paidUntilAfter = after.paidUntil;
    entry.arrearsBefore = before.arrears;
    entry.arrearsAfter = after.arrears;
    entry.yearTotalBefore = before.yearTotal;
    entry.yearTotalAfter = after.yearTotal;
    entry.rolloverBefore = before.rollover;
    entry.rolloverAfter = after.rollover;
    return entry;
}

JournalEntry actionEntry(JournalKind kind, const Actor &actor, const QString &detail, Money amount)
{
    JournalEntry entry;
    entry.time = actor.now;
    entry.role = actor.role;
    entry.kind = kind;
    entry.amount = amount;
    // An action has no household dates, so all four are set to the storage's empty date rather
    // than left to the entry's defaults.
    entry.paidUntilBefore = entry.paidUntilAfter = entry.rolloverBefore = entry.rolloverAfter = emptyDate();
    entry.detail = detail;
    return entry;
}

// Opens no transaction of its own; to commit together with a change, it must be called within that
// change's transaction.
Status recordAction(RecordDb &db, JournalKind kind, const Actor &actor, const QString &detail, Money amount)
{
    JournalEntry entry = actionEntry(kind, actor, detail, amount);
    return appendJournal(db, entry);
}

Result<std::optional<JournalEntry>> lastStandingPayment(const RecordDb &db)
{
    const Result<std::vector<JournalEntry>> entries = journalOfHousehold(db, db.currentOrigin().record);
    if (!entries)
        return entries.status();
    std::set<qint64> takenBack;
    // Walks from the newest entry back, so a reversal is met before the payment it takes back.
    // With cash entries 5 and 8, and 9 reversing 8, entry 9 notes 8, entry 8 is passed over, and 5
    // is returned. An entry that reverses another is not considered as a payment itself.
    for (auto it = entries->rbegin(); it != entries->rend(); ++it) {
        if (it->reverses > 0)
            takenBack.insert(it->reverses);
        else if (isPaymentKind(it->kind) && !takenBack.contains(it->id))
            return std::optional<JournalEntry>(*it);
    }
    return std::optional<JournalEntry>();
}

Status noteSettings(RecordDb &db, const RunSettings &settings, const QDateTime &now)
{
    const QString snapshot = QStringLiteral("月租标准:%1元；欠费提醒:%2元；单位:%3")
                                 .arg(moneyText(settings.monthlyFee), moneyText(settings.arrearsThreshold),
                                      settings.unitName);
    const Result<std::optional<JournalEntry>> last = lastJournalOfKind(db, JournalKind::Settings);
    if (!last)
        return last.status();
    // The settings are compared as the finished text. Changing its wording or number format would
    // therefore make the next run record settings that did not change. With no earlier entry the
    // text is written.
    if (*last && (*last)->detail == snapshot)
        return {};
    return recordAction(db, JournalKind::Settings, {settings.role, now}, snapshot);
}

QString journalNotWrittenMessage(const Status &why)
{
    return QStringLiteral("操作已完成，但没能记入账务日志：") + why.message();
}

QString changedFieldsText(const SubscriberRecord &before, const SubscriberRecord &after)
{
    const FieldValues was = subscriberValues(before);
    const FieldValues now = subscriberValues(after);
    QStringList changes;
    // The two lists are compared place by place, which relies on subscriberValues giving the same
    // fields in the same order for both records. Records without a difference give an empty text.
    for (size_t i = 0; i < now.size(); ++i) {
        const int k = now[i].first;
        if (was[i].second == now[i].second)
            continue;
        // These two fields are only named, without old and new values; the notebook is treated
        // like the payment log.
        if (k == sub::PaymentLog || k == sub::Notebook)
            changes << subscriberFieldName(k);
        else
            changes << subscriberFieldName(k) + QLatin1Char(':') + valueText(was[i].second) + QStringLiteral("→")
                           + valueText(now[i].second);
    }
    return changes.join(QStringLiteral("；"));
}

QString journalKindText(JournalKind kind)
{
    // The switch has no default, so a compiler that warns about unhandled enum values can point
    // out a kind added without its words.
    switch (kind) {
    case JournalKind::Cash:
        return QStringLiteral("现金缴费");
    case JournalKind::Annual:
        return QStringLiteral("一次缴付");
    case JournalKind::Settlement:
        return QStringLiteral("多户结算");
    case JournalKind::Undo:
        return QStringLiteral("取消交费");
    case JournalKind::Reversal:
        return QStringLiteral("冲正");
    case JournalKind::RolloverCharge:
        return QStringLiteral("月租结转");
    case JournalKind::NewYearReset:
        return QStringLiteral("新年归零");
    case JournalKind::Suspension:
        return QStringLiteral("报停");
    case JournalKind::Reopening:
        return QStringLiteral("开通");
    case JournalKind::Add:
        return QStringLiteral("新增用户");
    case JournalKind::Modify:
        return QStringLiteral("修改资料");
    case JournalKind::Delete:
        return QStringLiteral("删除用户");
    case JournalKind::RolloverRun:
        return QStringLiteral("月租结转完成");
    case JournalKind::NewYearRun:
        return QStringLiteral("新年结转完成");
    case JournalKind::Settings:
        return QStringLiteral("设置变更");
    case JournalKind::Backup:
        return QStringLiteral("数据备份");
    case JournalKind::FloppyExport:
        return QStringLiteral("导入软盘");
    case JournalKind::FloppyImport:
        return QStringLiteral("软盘导入");
    case JournalKind::SortByAddress:
        return QStringLiteral("按址排列");
    case JournalKind::DayClosing:
        return QStringLiteral("日结");
    case JournalKind::Restore:
        return QStringLiteral("恢复数据");
    case JournalKind::Import:
        return QStringLiteral("导入用户");
    case JournalKind::FormatUpgrade:
        return QStringLiteral("数据升级");
    case JournalKind::FeeSettings:
        return QStringLiteral("收费设置");
    case JournalKind::PayMethods:
        return QStringLiteral("收款方式");
    }
    // Reached by a number that matches no kind in the switch: 99 shows as "其他(99)" instead of an
    // empty text.
    return QStringLiteral("其他(%1)").arg(int(kind));
}

// Only the Cash kind depends on where the money came from; the others keep their usual words. Use
// this rather than journalKindText wherever the whole entry is at hand.
QString entryKindText(const JournalEntry &entry)
{
    if (entry.kind == JournalKind::Cash && !entry.source.isCash())
        return QStringLiteral("按月缴费");
    return journalKindText(entry.kind);
}

// lastStandingPayment relies on this list: a new kind of payment left out of it would not be found
// as a household's last payment.
bool isPaymentKind(JournalKind kind)
{
    return kind == JournalKind::Cash || kind == JournalKind::Annual || kind == JournalKind::Settlement;
}

} // namespace vendrel
