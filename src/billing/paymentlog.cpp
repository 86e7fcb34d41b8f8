/*
 * Builds the lines the payment log gains and reads the latest payment back out of it. Cash and
 * annual entries share one builder, and the pattern in lastLoggedPayment spells out the same
 * sequence of line start, date, wording, amount, mark and role. The two must change together, or
 * payments already logged are no longer found.
 */
#include "billing/paymentlog.h"

#include "common/textconv.h"

#include <QRegularExpression>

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

std::optional<LoggedPayment> lastLoggedPayment(const QString &log)
{
    static const QRegularExpression entry(QStringLiteral("\r\n    \\d+年\\d+月\\d+日该户(全年一次性)?缴费:([^\r\n]*)")
                                          + QRegularExpression::escape(kPaymentEntryMark)
                                          + QStringLiteral("([^\r\n]*)"));
    // Matches come from left to right, so the one kept at the end is the last payment. An entry
    // ending 该户全年一次性缴费:360元  经办人:甲 gives annual true, amountText 360 and role 甲; reversals and
    // visits do not match.
    std::optional<LoggedPayment> last;
    for (QRegularExpressionMatchIterator it = entry.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        last = LoggedPayment{m.capturedLength(1) > 0, m.captured(2), m.captured(3)};
    }
    return last;
}

QString reversalEntry(const QDate &day, const QDate &paidDay, Money amount, const QString &reason, const QString &role)
{
    // Not in the form of a payment entry: the undo counts those since its backup.
    QString oneLine = reason;
    // A line break in the reason would split the entry in two, so each run of CR and LF becomes
    // one space.
    oneLine.replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" "));
    return kEntryStart + dateText(day) + QStringLiteral("冲正") + dateText(paidDay) + QStringLiteral("的缴费:")
           + moneyText(amount) + QStringLiteral("元,原因:") + oneLine + QStringLiteral(",经办:") + role;
}

QString collectionVisitEntry(const QDate &visitDay)
{
    return kEntryStart + dateText(visitDay) + QStringLiteral("已催收过此户");
}

} // namespace vendrel
