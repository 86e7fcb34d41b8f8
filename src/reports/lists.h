#pragma once
// The payment lists, the paid-until list and the subscriber list: each selects
// subscribers into the list database (xdqd.kvf) with the fields it shows, for the
// ledger table window. And the payment log of the current subscriber.

#include "common/result.h"
#include "platform/prompts.h"
#include "storage/recorddb.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace vendrel {

enum class ListKind {
    PaidToday,      // 缴费记录 > 本日: latest payment today, by 经办
    PaidThisMonth,  // 缴费记录 > 本月: latest payment this month, by 经办
    PaidThisYear,   // 缴费记录 > 全部: at least 1 yuan paid this year, file order
    PaidUntilYear,  // 收视截止: paid-until date in the given year, earliest first
    Subscribers,    // 列出清单: every subscriber (not the system record), file order
};

// The stored names of the fields a list keeps, in their order.
QStringList listFields(ListKind kind);

// Writes the list database at listPath from the subscriber database, replacing any
// earlier list. now gives today for the payment lists and the list's creation time;
// year is read by the paid-until list only. The current record stays where it was.
Status buildList(RecordDb &subscribers, ListKind kind, const QString &listPath, const QDateTime &now,
                 int year = 0);

inline const QString kPaidUntilTitle = QStringLiteral("请输入收视费截止年份");
inline const QString kPaidUntilPrompt = QStringLiteral("比如要查寻收视费交至2009年任一月份的用户,请填2009");

// The year typed for the paid-until list, taken as a whole number; a text that is
// not a number gives 0, which no paid-until date has.
int paidUntilYear(const QString &entry);
// Asks for the year; std::nullopt when the operator cancels.
std::optional<int> askPaidUntilYear(Prompts &prompts);

inline const QString kNoPaymentsText = QStringLiteral("\r\n\r\n\r\n             该户目前没有缴费记录");

// The whole payment log (备2) of the current subscriber, or kNoPaymentsText when
// nothing was ever logged; the read error when the log cannot be read.
Result<QString> paymentLogText(const RecordDb &subscribers);

} // namespace vendrel
