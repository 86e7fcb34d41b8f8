#include "reports/feecolumns.h"

namespace vendrel {

FeeStanding feeStanding(const FeeBook &book, qint64 household, const QDate &day)
{
    const HouseholdFee *fee = book.settingsOn(household, day);
    const FeeClass *main = fee ? book.feeClass(fee->mainClass) : nullptr;
    return {main ? main->name : kStandardClassName, fee ? book.dueOf(*fee, day) : book.price(kStandardClass, day)};
}

} // namespace vendrel
