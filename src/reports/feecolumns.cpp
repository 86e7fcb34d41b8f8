/*
 * Works out a household's class name and monthly due on a day, singly or, through FeeStandings,
 * for a whole list with one shared standard standing as the fallback.
 */
#include "reports/feecolumns.h"

namespace vendrel {

FeeStanding feeStanding(const FeeBook &book, qint64 household, const QDate &day)
{
    const HouseholdFee *fee = book.settingsOn(household, day);
    // Settings whose class the book lacks show the standard name, yet their due still comes from
    // the settings.
    const FeeClass *main = fee ? book.feeClass(fee->mainClass) : nullptr;
    return {main ? main->name : kStandardClassName, fee ? book.dueOf(*fee, day) : book.price(kStandardClass, day)};
}

FeeStandings::FeeStandings(const FeeBook &book, const QDate &day)
    : m_standard{kStandardClassName, book.price(kStandardClass, day)}
{
    const std::vector<HouseholdFee> &settings = book.tables().households;
    m_own.reserve(settings.size());
    for (const HouseholdFee &fee : settings)
        if (!m_own.contains(fee.household))
            m_own.emplace(fee.household, feeStanding(book, fee.household, day));
}

// The reference points into this object and must not outlive it.
const FeeStanding &FeeStandings::of(qint64 household) const
{
    const auto own = m_own.find(household);
    return own == m_own.end() ? m_standard : own->second;
}

} // namespace vendrel
