#pragma once
// The general ledger's lines by fee class: for each main-set class the
// households in it today, their monthly due this month and their arrears. An
// office without fee tables has none, and its ledger reads as it always did.

#include "billing/fees.h"
#include "common/result.h"

#include <QDate>
#include <QString>
#include <map>
#include <unordered_map>
#include <vector>

namespace vendrel {

class RecordDb;

struct ClassLine {
    QString name;
    int households = 0;
    Money monthlyDue; // the households' dues on the first day of the month
    Money arrears;
    bool operator==(const ClassLine &) const = default;
};

// The lines summed household by household, as a scan meets them. What each
// household with settings of its own stands at (its class today, its due on the
// month's first day) is worked out once, from the fee tables, when the tally is
// made: a household met by the scan costs one look-up.
class ClassTally {
public:
    ClassTally(const FeeBook &book, const QDate &today);
    void add(qint64 household, Money arrears);
    // In the order of the classes.
    std::vector<ClassLine> lines() const;

private:
    struct Standing {
        size_t line = 0; // into m_lines
        Money monthlyDue;
    };
    size_t lineOf(qint64 feeClass);

    const FeeBook &m_book;
    std::map<qint64, size_t> m_lineOfClass; // class id -> its line in m_lines
    std::vector<ClassLine> m_lines;          // in the order the classes were met
    Standing m_standard; // a household without settings of its own
    std::unordered_map<qint64, Standing> m_own;
};

// The lines of the households of village (the whole office when empty), in the
// order of the classes.
Result<std::vector<ClassLine>> classLines(const RecordDb &subscribers, const FeeBook &book, const QString &village,
                                          const QDate &today);
// The lines as text for the detail box, after the totals.
QString classLinesText(const std::vector<ClassLine> &lines);

// The reliefs that end from today to a month after: one line a household.
struct EndingRelief {
    QString name, userNumber, address;
    Relief relief;
};
Result<std::vector<EndingRelief>> reliefsEndingWithinAMonth(const RecordDb &subscribers, const FeeBook &book,
                                                           const QDate &today);
QString endingReliefsText(const std::vector<EndingRelief> &reliefs);

} // namespace vendrel
