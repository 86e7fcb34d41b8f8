/*
 * Builds an in-memory index of households and uses it to find the one a statement row pays for.
 * build() fills one vector and three hashes that hold positions in it. match() tries the numbers
 * in the row's words, then name with address, and both lookups answer null when nothing fits or
 * when households can't be told apart. The pointers handed out point into the vector, so they last
 * no longer than the index.
 */
#include "statements/householdmatch.h"

#include "storage/layouts.h"

namespace vendrel {

namespace {

// A user number shorter than this is too easily a count or an amount in the words.
constexpr int kShortestNumber = 3;
// A shared run of the address this long (or the whole address) tells two households of one name apart.
constexpr int kAddressRun = 4;

// ASCII only, so a Chinese character next to a number ends it: 编号A-102张三 holds A-102.
bool isNumberChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
}

// The longest run of characters address and words share.
int sharedRun(const QString &address, const QString &words)
{
    int best = 0;
    std::vector<int> previous(words.size() + 1), current(words.size() + 1);
    for (qsizetype i = 1; i <= address.size(); ++i) {
        for (qsizetype j = 1; j <= words.size(); ++j) {
            // current[j] is the length of the run ending at this pair of characters; a mismatch
            // restarts it at 0. 幸福路12号 and 幸福路15 share 幸福路1, so best ends at 4.
            current[j] = address[i - 1] == words[j - 1] ? previous[j - 1] + 1 : 0;
            best = std::max(best, current[j]);
        }
        std::swap(previous, current);
    }
    return best;
}

QString withoutBlanks(QString text)
{
    text.remove(u' ');
    text.remove(u'\u3000');
    return text;
}

} // namespace

QString matchedByText(MatchedBy by)
{
    switch (by) {
    case MatchedBy::Number:
        return QStringLiteral("用户编号");
    case MatchedBy::NameAndAddress:
        return QStringLiteral("姓名和地址");
    case MatchedBy::Reference:
        return QStringLiteral("交易单号");
    case MatchedBy::Hand:
        return QStringLiteral("手工");
    case MatchedBy::None:
        break;
    }
    return {};
}

Result<HouseholdIndex> HouseholdIndex::build(const RecordDb &db)
{
    HouseholdIndex index;
    index.m_households.reserve(size_t(db.recordCount()));
    const Status read = db.scan({sub::Name, sub::Address, sub::UserNumber, sub::PaidUntil}, [&](const RecordDb::ScanRow &row) {
        if (row.text(0).isEmpty()) // the system record
            return true;
        const int i = int(index.m_households.size());
        index.m_households.push_back(
            {row.household(), row.recNo(), row.text(0), row.text(1), row.text(2).trimmed(), row.date(3)});
        const IndexedHousehold &h = index.m_households.back();
        if (h.userNumber.size() >= kShortestNumber) {
            const auto it = index.m_byNumber.constFind(h.userNumber);
            // A second household with the number turns the entry to -1, and a third leaves it
            // there.
            index.m_byNumber.insert(h.userNumber, it == index.m_byNumber.cend() ? i : -1);
        }
        index.m_byName[h.name].push_back(i);
        index.m_longestName = std::max(index.m_longestName, int(h.name.size()));
        index.m_byId.insert(h.id, i);
        return true;
    });
    if (!read)
        return read;
    return index;
}

const IndexedHousehold *HouseholdIndex::byId(qint64 id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &m_households[size_t(*it)];
}

const IndexedHousehold *HouseholdIndex::byNumber(const QString &words) const
{
    int found = -1;
    for (qsizetype i = 0; i < words.size();) {
        if (!isNumberChar(words[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < words.size() && isNumberChar(words[end]))
            ++end;
        // The whole run is looked up, so 1024 is not found inside 10245.
        const auto it = m_byNumber.constFind(words.sliced(i, end - i));
        if (it != m_byNumber.cend()) {
            if (*it < 0 || (found >= 0 && found != *it))
                return nullptr; // a number two households share, or two numbers
            found = *it;
        }
        i = end;
    }
    return found < 0 ? nullptr : &m_households[size_t(found)];
}

const IndexedHousehold *HouseholdIndex::byNameAndAddress(const QString &words) const
{
    const QString text = withoutBlanks(words);
    int best = -1;
    int bestRun = 0;
    bool tie = false;
    for (qsizetype start = 0; start < text.size(); ++start) {
        // Names of one character are not tried, and the longest indexed name bounds the work.
        for (int length = 2; length <= m_longestName && start + length <= text.size(); ++length) {
            const auto it = m_byName.constFind(text.sliced(start, length));
            if (it == m_byName.cend())
                continue;
            // The name is cut out first, so that its own characters can't count as a piece of the
            // address.
            const QString rest = text.left(start) + text.sliced(start + length);
            for (const int i : *it) {
                const QString address = withoutBlanks(m_households[size_t(i)].address);
                const int run = sharedRun(address, rest);
                // An address of 3 characters must be shared whole, a longer one by a run of at
                // least 4. A household without an address can't be matched this way.
                if (address.isEmpty() || run < std::min(int(address.size()), kAddressRun))
                    continue;
                // Equal runs of two households cancel out, unless a longer run turns up later and
                // clears the tie. The same household found again at another place is no tie.
                if (run > bestRun) {
                    best = i;
                    bestRun = run;
                    tie = false;
                } else if (run == bestRun && i != best) {
                    tie = true;
                }
            }
        }
    }
    return best < 0 || tie ? nullptr : &m_households[size_t(best)];
}

HouseholdIndex::Match HouseholdIndex::match(const StatementRow &row) const
{
    // The blank keeps digits that end the payer from joining digits that start the remark into one
    // number.
    const QString words = row.payer + u' ' + row.remark;
    if (const IndexedHousehold *h = byNumber(words))
        return {h, MatchedBy::Number};
    // Reached also when byNumber met a shared number or two different ones, so name and address
    // may still decide.
    if (const IndexedHousehold *h = byNameAndAddress(words))
        return {h, MatchedBy::NameAndAddress};
    return {};
}

std::vector<const IndexedHousehold *> HouseholdIndex::search(const QString &text, int limit) const
{
    std::vector<const IndexedHousehold *> found;
    const QString needle = text.trimmed();
    if (needle.isEmpty())
        return found;
    for (const IndexedHousehold &h : m_households) {
        if (h.name.contains(needle) || h.userNumber.contains(needle, Qt::CaseInsensitive) || h.address.contains(needle)) {
            found.push_back(&h);
            if (int(found.size()) >= limit)
                break;
        }
    }
    return found;
}

} // namespace vendrel
