#pragma once
// The rules of the payment window's three jobs over the typed subscriber record:
// a cash payment of whole monthly fees, the discounted payment of the whole year,
// and the note of a collection visit. Each gives the changed record and the entry
// the payment log gains; writePosting writes both as one change.

#include "billing/posting.h"
#include "common/money.h"
#include "common/result.h"
#include "storage/subscriber.h"

#include <QDateTime>
#include <QStringList>

namespace vendrel {

// The cash amounts offered: 1 to 36 monthly fees, as money texts (7.2 × 3 shows
// as 21.6, and 21.6 pays 3 months).
inline constexpr int kCashAmountCount = 36;
QStringList cashAmountTexts(Money monthlyFee);

// Cash: paid-until moves by the whole months amountText pays for, the amount comes
// off the arrears and onto the year's total; payment date now, handled by role.
// An amount that is not a number, not above 0, has more than two decimals, or is
// more than its field holds, is refused.
Result<Posting> cashPosting(const SubscriberRecord &before, const QString &amountText, Money monthlyFee,
                            const QDateTime &now, const QString &role);
// The whole year at once: whatever the amount, paid-until and the rollover date
// become 31 December of now's year and the arrears 0; the amount adds to the
// year's total.
Result<Posting> annualPosting(const SubscriberRecord &before, const QString &amountText, const QDateTime &now,
                              const QString &role);
// The log entry of a collection visit on the date typed (the 20020101 form or
// any other date form); a text that is no date, is blank, or lies outside the
// dates a box takes around today, is refused.
Result<QString> collectionVisit(const QString &visitDateText, const QDate &today);

// The refusal of an amount box text that is not a number.
QString amountRefusedMessage(const QString &amountText);
// The refusal of an amount that is not above 0.
QString amountNotPositiveMessage(const QString &amountText);

// Whether amount is more than two years of monthly fees: the payment window asks
// before taking it.
bool amountNeedsConfirmation(Money amount, Money monthlyFee);

} // namespace vendrel
