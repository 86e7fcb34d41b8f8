#include "reports/lists.h"

#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"

#include <cmath>
#include <limits>

namespace vendrel {

QStringList listFields(ListKind kind)
{
    switch (kind) {
    case ListKind::PaidToday:
    case ListKind::PaidThisMonth:
    case ListKind::PaidThisYear:
        return subscriberFieldNames({sub::UserNumber, sub::Name, sub::Phone, sub::Arrears, sub::InstallFee,
                                     sub::PaidUntil, sub::Handler});
    case ListKind::PaidUntilYear:
        return subscriberFieldNames({sub::UserNumber, sub::Name, sub::Arrears, sub::PaidUntil, sub::Address,
                                     sub::Phone, sub::InstallDate, sub::InstallFee});
    case ListKind::Subscribers:
        return subscriberFieldNames({sub::UserNumber, sub::Name, sub::Arrears, sub::PaidUntil, sub::Address,
                                     sub::Phone, sub::InstallDate, sub::InstallFee, sub::Remarks});
    }
    return {};
}

Status buildList(RecordDb &subscribers, ListKind kind, const QString &listPath, const QDateTime &now, int year)
{
    const QDate today = now.date();
    const QStringList fields = listFields(kind);
    // 交费日期 holds the latest payment only; a never-set one (year 100) never matches.
    switch (kind) {
    case ListKind::PaidToday:
        return subscribers.sortTo(listPath, now, subscriberFieldName(sub::Handler), false,
                                  [today](const RecordDb &db) { return db.date(sub::PaymentDate).date() == today; },
                                  fields);
    case ListKind::PaidThisMonth:
        return subscribers.sortTo(listPath, now, subscriberFieldName(sub::Handler), false,
                                  [today](const RecordDb &db) {
                                      const QDate paid = db.date(sub::PaymentDate).date();
                                      return paid.year() == today.year() && paid.month() == today.month();
                                  },
                                  fields);
    case ListKind::PaidThisYear:
        return subscribers.copyTo(listPath, now,
                                  [](const RecordDb &db) { return storedAmount(db, sub::YearTotal) >= Money::fromYuan(1); },
                                  fields);
    case ListKind::PaidUntilYear:
        return subscribers.sortTo(listPath, now, subscriberFieldName(sub::PaidUntil), false,
                                  [year](const RecordDb &db) {
                                      const QDate paidUntil = db.date(sub::PaidUntil).date();
                                      return paidUntil.isValid() && paidUntil.year() == year;
                                  },
                                  fields);
    case ListKind::Subscribers:
        return subscribers.copyTo(listPath, now, [](const RecordDb &db) { return !db.text(sub::Name).isEmpty(); },
                                  fields);
    }
    return Status::error(StatusCode::Failed, QStringLiteral("未知的清单"));
}

int paidUntilYear(const QString &entry)
{
    const std::optional<double> number = parseNumber(entry);
    if (!number || std::abs(*number) > std::numeric_limits<int>::max())
        return 0;
    return int(std::trunc(*number));
}

std::optional<int> askPaidUntilYear(Prompts &prompts)
{
    const InputAnswer answer = prompts.input(kPaidUntilPrompt, kPaidUntilTitle);
    if (!answer.confirmed)
        return std::nullopt;
    return paidUntilYear(answer.text);
}

Result<QString> paymentLogText(const RecordDb &subscribers)
{
    const QString log = subscribers.text(sub::PaymentLog);
    // A log that cannot be read is not "no payments".
    if (const Status &read = subscribers.readStatus(); !read)
        return read;
    return log.isEmpty() ? kNoPaymentsText : log;
}

} // namespace vendrel
