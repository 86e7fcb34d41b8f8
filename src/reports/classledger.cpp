/*
 * Groups households by main-set class for the general ledger and finds the reliefs about to end,
 * each with its wording for display. A ClassTally resolves the fee tables when it is made, takes
 * one add per household during a scan, and gives its lines at the end. It keeps a reference to the
 * fee book, which must outlive it.
 */
#include "reports/classledger.h"

#include "billing/householdfees.h"
#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"

namespace vendrel {

ClassTally::ClassTally(const FeeBook &book, const QDate &today) : m_book(book)
{
    const QDate monthStart(today.year(), today.month(), 1);
    // Set before the loop, which copies it as the starting value of each household and falls back
    // on it where no settings are in force.
    m_standard = {lineOf(kStandardClass), book.price(kStandardClass, monthStart)};
    const std::vector<HouseholdFee> &settings = book.tables().households;
    m_own.reserve(settings.size());
    for (const HouseholdFee &fee : settings) {
        const auto [at, added] = m_own.try_emplace(fee.household, m_standard);
        if (!added)
            continue; // a household's later settings: its standing is known already
        // Class and due are taken on different days. With today 15 March and a class changed on 10
        // March, the household counts under the new class but with its due of 1 March; settings
        // that began on 10 March leave it the standard due.
        const HouseholdFee *now = book.settingsOn(fee.household, today);
        const HouseholdFee *first = today == monthStart ? now : book.settingsOn(fee.household, monthStart);
        at->second = {now ? lineOf(now->mainClass) : m_standard.line,
                      first ? book.dueOf(*first, monthStart) : m_standard.monthlyDue};
    }
}

// Gives an index rather than a pointer, since m_lines may move its elements as it grows. A class
// met for the first time gets the next index and an empty line.
size_t ClassTally::lineOf(qint64 feeClass)
{
    const auto [at, added] = m_lineOfClass.try_emplace(feeClass, m_lines.size());
    if (added)
        m_lines.emplace_back();
    return at->second;
}

void ClassTally::add(qint64 household, Money arrears)
{
    const auto own = m_own.find(household);
    const Standing &standing = own == m_own.end() ? m_standard : own->second;
    ClassLine &line = m_lines[standing.line];
    ++line.households;
    line.monthlyDue += standing.monthlyDue;
    line.arrears += arrears;
}

std::vector<ClassLine> ClassTally::lines() const
{
    std::vector<ClassLine> lines;
    // The map runs by class id, while m_lines is in the order the classes were met.
    for (const auto &[id, at] : m_lineOfClass) {
        ClassLine line = m_lines[at];
        // Lines exist for classes found in the settings, and for the standard class, even when no
        // household added falls in them.
        if (line.households == 0)
            continue;
        const FeeClass *feeClass = m_book.feeClass(id);
        line.name = feeClass ? feeClass->name : kStandardClassName;
        lines.push_back(line);
    }
    return lines;
}

Result<std::vector<ClassLine>> classLines(const RecordDb &subscribers, const FeeBook &book, const QString &village,
                                          const QDate &today)
{
    ClassTally tally(book, today);
    // The row's indexes follow this field list: 0 name, 1 address, 2 arrears. Records without a
    // name are not counted.
    Status scanned = subscribers.scan({sub::Name, sub::Address, sub::Arrears}, [&](const RecordDb::ScanRow &row) {
        if (!row.text(0).isEmpty() && (village.isEmpty() || containsText(row.text(1), village)))
            tally.add(row.household(), Money::fromStored(row.number(2)));
        return true;
    });
    if (!scanned)
        return scanned;
    return tally.lines();
}

QString classLinesText(const std::vector<ClassLine> &lines)
{
    QString text = QStringLiteral("\r\n\r\n按收费类别:");
    for (const ClassLine &line : lines)
        text += QStringLiteral("\r\n%1: %2户，本月应收%3元，欠费%4元")
                    .arg(line.name)
                    .arg(line.households)
                    .arg(moneyText(line.monthlyDue), moneyText(line.arrears));
    return text;
}

Result<std::vector<EndingRelief>> reliefsEndingWithinAMonth(const RecordDb &subscribers, const FeeBook &book,
                                                           const QDate &today)
{
    // addMonths keeps to the month's length: from 31 January the last day is 28 February, or 29 in
    // a leap year. That day itself still counts.
    const QDate last = today.addMonths(1);
    std::vector<EndingRelief> ending;
    Status scanned = subscribers.scan({sub::Name, sub::UserNumber, sub::Address}, [&](const RecordDb::ScanRow &row) {
        if (row.text(0).isEmpty())
            return true;
        const HouseholdFee *fee = book.settingsOn(row.household(), today);
        // A relief without an end date is passed over, and so is one not in force today, even if
        // it ends within the month.
        if (fee && reliefValidOn(fee->relief, today) && fee->relief.to.isValid() && fee->relief.to <= last)
            ending.push_back({row.text(0), row.text(1), row.text(2), fee->relief});
        return true;
    });
    if (!scanned)
        return scanned;
    return ending;
}

QString endingReliefsText(const std::vector<EndingRelief> &reliefs)
{
    if (reliefs.empty())
        return QStringLiteral("一个月内没有到期的减免");
    QString text = QStringLiteral("一个月内到期的减免共%1户:").arg(reliefs.size());
    for (const EndingRelief &r : reliefs)
        text += QStringLiteral("\r\n%1 %2 %3 %4").arg(r.name, r.userNumber, r.address, reliefText(r.relief));
    return text;
}

} // namespace vendrel
