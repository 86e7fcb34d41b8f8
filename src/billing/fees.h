#pragma once
// The monthly due of a household: its main-set class at the price in force that
// day, less the relief valid that day, plus its second sets at their prices that
// day, all in fen. A household without settings of its own pays the built-in
// class 标准; a pair without fee tables has 标准 alone at the settings' fee, so
// there everything is as with one fee for all.

#include "common/money.h"
#include "storage/feetables.h"

#include <QDate>
#include <QString>
#include <unordered_map>
#include <vector>

namespace vendrel {

// The main-set price after a relief valid that day: free is 0, a fixed price is
// never more than the class price, a share takes round(price × per cent ÷ 100)
// off, half a fen rounded up.
Money reliefPrice(Money price, const Relief &relief, const QDate &day);
bool reliefValidOn(const Relief &relief, const QDate &day);

class FeeBook {
public:
    // 标准's first price is standardFee where the tables have none.
    FeeBook(FeeTables tables, Money standardFee);
    // A pair without fee tables.
    static FeeBook standardOnly(Money standardFee) { return FeeBook({}, standardFee); }

    // The price of a class in force on day: the latest from a day up to it, or the
    // class's earliest price before that; 0 for a class without prices.
    Money price(qint64 feeClass, const QDate &day) const;
    // The household's settings in force on day; null when it has none of its own
    // then (before its first settings it paid 标准).
    const HouseholdFee *settingsOn(qint64 household, const QDate &day) const;
    Money due(qint64 household, const QDate &day) const;
    // The due on day of a household with these settings.
    Money dueOf(const HouseholdFee &fee, const QDate &day) const;
    // The due of each of months months charged from reference: the k-th month
    // starts k−1 months after it.
    std::vector<Money> monthlyDues(qint64 household, const QDate &reference, int months) const;

    // The households whose settings on day have the main-set class, or second sets of the class.
    int householdsIn(qint64 feeClass, const QDate &day) const;

    const FeeTables &tables() const { return m_tables; }
    const FeeClass *feeClass(qint64 id) const;
    const FeeClass *feeClassNamed(const QString &name) const;

private:
    const HouseholdFee *settingsIn(const std::vector<size_t> &fees, const QDate &day) const;

    FeeTables m_tables;
    std::unordered_map<qint64, std::vector<FeePrice>> m_prices;          // by date
    std::unordered_map<qint64, std::vector<size_t>> m_fees; // into m_tables.households, by date
    std::vector<FeePrice> m_standard; // 标准's prices, which most households pay, at hand
};

// A run of dues in words, equal months together: "25元×2，30元×1".
QString duesText(const std::vector<Money> &dues);

} // namespace vendrel
