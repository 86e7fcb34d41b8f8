#include "billing/fees.h"


#include <QStringList>
#include <algorithm>

namespace vendrel {

namespace {

// The price in force on day of prices sorted by their from day: the latest not
// after day, or the earliest when day is before them all.
const FeePrice *inForce(const std::vector<FeePrice> &prices, const QDate &day)
{
    if (prices.empty())
        return nullptr;
    auto after = std::upper_bound(prices.begin(), prices.end(), day, [](const QDate &d, const FeePrice &p) { return d < p.from; });
    return after == prices.begin() ? &prices.front() : &*(after - 1);
}

} // namespace

bool reliefValidOn(const Relief &relief, const QDate &day)
{
    return relief.kind != ReliefKind::None && (!relief.from.isValid() || relief.from <= day)
           && (!relief.to.isValid() || day <= relief.to);
}

Money reliefPrice(Money price, const Relief &relief, const QDate &day)
{
    if (!reliefValidOn(relief, day))
        return price;
    switch (relief.kind) {
    case ReliefKind::Free:
        return Money();
    case ReliefKind::Fixed:
        return std::min(price, Money::fromFen(relief.value));
    case ReliefKind::Share:
        return price - Money::fromFen((price.fen() * relief.value + 50) / 100);
    case ReliefKind::None:
        break;
    }
    return price;
}

FeeBook::FeeBook(FeeTables tables, Money standardFee) : m_tables(std::move(tables))
{
    for (const FeePrice &price : m_tables.prices)
        m_prices[price.feeClass].push_back(price);
    if (m_prices[kStandardClass].empty())
        m_prices[kStandardClass].push_back({kStandardClass, QDate(), standardFee});
    for (auto &[id, prices] : m_prices)
        std::stable_sort(prices.begin(), prices.end(), [](const FeePrice &a, const FeePrice &b) { return a.from < b.from; });
    m_standard = m_prices[kStandardClass];
    const std::vector<HouseholdFee> &all = m_tables.households;
    m_fees.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        m_fees[all[i].household].push_back(i);
    for (auto &[id, fees] : m_fees)
        std::stable_sort(fees.begin(), fees.end(), [&](size_t a, size_t b) { return all[a].from < all[b].from; });
}

Money FeeBook::price(qint64 feeClass, const QDate &day) const
{
    const auto found = m_prices.find(feeClass);
    if (found == m_prices.end())
        return Money();
    const FeePrice *price = inForce(found->second, day);
    return price ? price->price : Money();
}

const HouseholdFee *FeeBook::settingsOn(qint64 household, const QDate &day) const
{
    const auto found = m_fees.find(household);
    return found == m_fees.end() ? nullptr : settingsIn(found->second, day);
}

// Before its first settings a household paid 标准, as every household did.
const HouseholdFee *FeeBook::settingsIn(const std::vector<size_t> &fees, const QDate &day) const
{
    const std::vector<HouseholdFee> &all = m_tables.households;
    const auto after = std::upper_bound(fees.begin(), fees.end(), day, [&](const QDate &d, size_t i) { return d < all[i].from; });
    return after == fees.begin() ? nullptr : &all[*(after - 1)];
}

Money FeeBook::due(qint64 household, const QDate &day) const
{
    const HouseholdFee *fee = settingsOn(household, day);
    return fee ? dueOf(*fee, day) : price(kStandardClass, day);
}

Money FeeBook::dueOf(const HouseholdFee &fee, const QDate &day) const
{
    Money due = reliefPrice(price(fee.mainClass, day), fee.relief, day);
    for (const SecondSets &sets : fee.secondSets)
        due += price(sets.feeClass, day) * sets.count;
    return due;
}

std::vector<Money> FeeBook::monthlyDues(qint64 household, const QDate &reference, int months) const
{
    // QDate::addMonths is the month step of movedByMonths, without a time of day.
    // The household's settings are looked up once for all its months.
    const auto found = m_fees.find(household);
    const std::vector<size_t> *fees = found == m_fees.end() ? nullptr : &found->second;
    // A household paying 标准 owes the same every month unless a new price
    // comes into force between its first month and its last.
    if (!fees && months > 0) {
        const FeePrice *first = inForce(m_standard, reference);
        if (first == inForce(m_standard, reference.addMonths(months - 1)))
            return std::vector<Money>(size_t(months), first->price); // 标准 always has a price
    }
    std::vector<Money> dues;
    dues.reserve(size_t(std::max(months, 0)));
    for (int k = 1; k <= months; ++k) {
        const QDate day = reference.addMonths(k - 1);
        const HouseholdFee *fee = fees ? settingsIn(*fees, day) : nullptr;
        dues.push_back(fee ? dueOf(*fee, day) : inForce(m_standard, day)->price); // 标准 always has a price
    }
    return dues;
}

int FeeBook::householdsIn(qint64 feeClass, const QDate &day) const
{
    int count = 0;
    for (const auto &[household, fees] : m_fees) {
        const HouseholdFee *fee = settingsOn(household, day);
        if (!fee)
            continue;
        bool in = fee->mainClass == feeClass;
        for (const SecondSets &sets : fee->secondSets)
            in = in || (sets.feeClass == feeClass && sets.count > 0);
        count += in ? 1 : 0;
    }
    return count;
}

const FeeClass *FeeBook::feeClass(qint64 id) const
{
    const auto found = std::find_if(m_tables.classes.begin(), m_tables.classes.end(), [&](const FeeClass &c) { return c.id == id; });
    return found == m_tables.classes.end() ? nullptr : &*found;
}

const FeeClass *FeeBook::feeClassNamed(const QString &name) const
{
    const auto found =
        std::find_if(m_tables.classes.begin(), m_tables.classes.end(), [&](const FeeClass &c) { return c.name == name; });
    return found == m_tables.classes.end() ? nullptr : &*found;
}

QString duesText(const std::vector<Money> &dues)
{
    // Most households owe the same every month: one part, no list.
    if (!dues.empty() && std::all_of(dues.begin(), dues.end(), [&](Money due) { return due == dues.front(); }))
        return moneyText(dues.front()) + QStringLiteral("元×") + QString::number(dues.size());
    QStringList parts;
    for (size_t i = 0; i < dues.size();) {
        size_t j = i;
        while (j < dues.size() && dues[j] == dues[i])
            ++j;
        parts << moneyText(dues[i]) + QStringLiteral("元×") + QString::number(j - i);
        i = j;
    }
    return parts.join(QStringLiteral("，"));
}

} // namespace vendrel
