#include "billing/paymentlog.h"

#include "common/textconv.h"

namespace vendrel {

namespace {

const QString kEntryStart = QStringLiteral("\r\n    ");

QString paymentEntry(const QDate &day, const QString &what, Money amount, const QString &role)
{
    return kEntryStart + dateText(day) + what + moneyText(amount) + kPaymentEntryMark + role;
}

} // namespace

QString cashPaymentEntry(const QDate &day, Money amount, const QString &role)
{
    return paymentEntry(day, QStringLiteral("该户缴费:"), amount, role);
}

QString annualPaymentEntry(const QDate &day, Money amount, const QString &role)
{
    return paymentEntry(day, QStringLiteral("该户全年一次性缴费:"), amount, role);
}

QString collectionVisitEntry(const QDate &visitDay)
{
    return kEntryStart + dateText(visitDay) + QStringLiteral("已催收过此户");
}

} // namespace vendrel
