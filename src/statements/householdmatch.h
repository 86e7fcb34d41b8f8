#pragma once
// Finding the household a statement row pays for: by a user number in its
// words, or by a household's name with its address. The households are read
// once into an index, so a statement of ten thousand rows is matched without
// reading the file again. A row two households fit equally is left unmatched:
// the operator pairs it by hand.

#include "common/result.h"
#include "statements/statement.h"
#include "storage/recorddb.h"

#include <QDateTime>
#include <QHash>
#include <vector>

namespace vendrel {

struct IndexedHousehold {
    qint64 id = 0; // the household's identity
    int recNo = 0; // its position now, for the cursor
    QString name;
    QString address;
    QString userNumber;
    QDateTime paidUntil; // 收视结止 when the index was built
};

enum class MatchedBy { None, Number, NameAndAddress, Reference, Hand };

// What the window shows for each way a row was matched.
QString matchedByText(MatchedBy by);

class HouseholdIndex {
public:
    // Every household of db (not the system record).
    static Result<HouseholdIndex> build(const RecordDb &db);

    struct Match {
        const IndexedHousehold *household = nullptr;
        MatchedBy by = MatchedBy::None;
    };
    Match match(const StatementRow &row) const;

    const IndexedHousehold *byId(qint64 id) const;
    // For pairing by hand: households whose name, user number or address holds text, in file order.
    std::vector<const IndexedHousehold *> search(const QString &text, int limit) const;
    int size() const { return int(m_households.size()); }

private:
    const IndexedHousehold *byNumber(const QString &words) const;
    const IndexedHousehold *byNameAndAddress(const QString &words) const;

    std::vector<IndexedHousehold> m_households;
    QHash<QString, int> m_byNumber;              // -1: more than one household has it
    QHash<QString, std::vector<int>> m_byName;
    QHash<qint64, int> m_byId;
    int m_longestName = 0;
};

} // namespace vendrel
