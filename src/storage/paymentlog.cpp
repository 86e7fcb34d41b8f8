/*
 * Builds the text of single payment log entries, leaving it to the caller to append them.
 */
#include "storage/paymentlog.h"

#include "common/textconv.h"

namespace vendrel {

namespace {

const QString kEntryStart = QStringLiteral("\r\n    ");

QString paymentEntry(const QDate &day, const QString &what, const QString &amountText, const QString &role)
{
    return kEntryStart + dateText(day) + what + amountText + QStringLiteral("元  经办人:") + role;
}

} // namespace

QString cashPaymentEntry(const QDate &day, const QString &amountText, const QString &role)
{
    return paymentEntry(day, QStringLiteral("该户缴费:"), amountText, role);
}

QString annualPaymentEntry(const QDate &day, const QString &amountText, const QString &role)
{
    return paymentEntry(day, QStringLiteral("该户全年一次性缴费:"), amountText, role);
}

QString collectionVisitEntry(const QDate &visitDay)
{
    return kEntryStart + dateText(visitDay) + QStringLiteral("已催收过此户");
}

} // namespace vendrel
