/*
 * Holds the village tree as one flat list of rows, each village (level 0) followed directly by its
 * subscribers (level 1). build() makes that list from village names and addresses, and a
 * subscriber appears under every village whose name the address contains. Two lookup tables
 * derived from the rows, the village positions and the sorted record and row pairs, serve the
 * searches by position and by record. They hold row numbers, so whatever adds or removes rows must
 * call index() afterwards.
 */
#include "subscribers/villagetree.h"

#include <QHash>
#include <algorithm>

namespace vendrel {

VillageTree::VillageTree(std::vector<TreeItem> items) : m_items(std::move(items))
{
    index();
}

TreeItem VillageTree::villageItem(const QString &name)
{
    // Value 0 marks a village; subscriber rows carry a record number, which isWellFormed() expects
    // to be 1 or more.
    return {name, 0, treeimage::Village, treeimage::VillageSelected, 0};
}

VillageTree VillageTree::build(const QStringList &villages, const std::vector<AddressEntry> &entries)
{
    // Membership is "the address contains the name". Rather than searching every
    // address once per village, look at each address position only for the villages
    // whose name starts with that character.
    QHash<QChar, std::vector<int>> byFirstChar;
    std::vector<int> emptyNames; // an empty name is contained in every address
    for (int v = 0; v < villages.size(); ++v) {
        if (villages[v].isEmpty())
            emptyNames.push_back(v);
        else
            byFirstChar[villages[v].front()].push_back(v);
    }

    std::vector<std::vector<int>> members(villages.size()); // indexes into entries
    // The last entry added to each village, so that a name occurring twice in one address adds the
    // subscriber once. Entries are visited in ascending order, so one number per village is
    // enough.
    std::vector<int> lastAdded(villages.size(), -1);
    for (int e = 0; e < int(entries.size()); ++e) {
        const QStringView address(entries[e].address);
        for (int v : emptyNames) {
            members[v].push_back(e);
            lastAdded[v] = e;
        }
        for (qsizetype i = 0; i < address.size(); ++i) {
            const auto it = byFirstChar.constFind(address[i]);
            if (it == byFirstChar.constEnd())
                continue;
            // With villages 东庄 and 东, the address 城关镇东庄三组 finds both at position 3, and the
            // subscriber goes under both.
            for (int v : *it) {
                if (lastAdded[v] != e && address.sliced(i).startsWith(villages[v])) {
                    members[v].push_back(e);
                    lastAdded[v] = e;
                }
            }
        }
    }

    std::vector<TreeItem> items;
    // One row per village plus one per membership: two villages with 3 and 0 members give 5 rows.
    // An entry that matches no village gets no row.
    std::size_t total = villages.size();
    for (const auto &m : members)
        total += m.size();
    items.reserve(total);
    for (int v = 0; v < villages.size(); ++v) {
        items.push_back(villageItem(villages[v]));
        for (int e : members[v])
            items.push_back({entries[e].name, 1, treeimage::Subscriber, treeimage::SubscriberSelected,
                             entries[e].record});
    }
    return VillageTree(std::move(items));
}

bool VillageTree::isWellFormed(const std::vector<TreeItem> &items)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TreeItem &t = items[i];
        const bool village = t.level == 0 && t.image == treeimage::Village
                             && t.selectedImage == treeimage::VillageSelected && t.value == 0;
        // i > 0 forces the first row to be a village, so every subscriber has one above it. An
        // empty list passes.
        const bool subscriber = t.level == 1 && i > 0 && t.image == treeimage::Subscriber
                                && t.selectedImage == treeimage::SubscriberSelected && t.value >= 1;
        if (!village && !subscriber)
            return false;
    }
    return true;
}

void VillageTree::index()
{
    // Filled front to back and therefore ascending, which the binary search in villageOf() relies
    // on.
    m_villageStarts.clear();
    for (int i = 0; i < int(m_items.size()); ++i)
        if (m_items[i].level == 0)
            m_villageStarts.push_back(i);
    m_recordRows.clear();
    for (int i = 0; i < int(m_items.size()); ++i)
        if (m_items[i].level == 1)
            m_recordRows.emplace_back(m_items[i].value, i);
    // By record, and for each record its first row first.
    std::sort(m_recordRows.begin(), m_recordRows.end());
}

int VillageTree::childCount(int v) const
{
    // v must be a valid village number. With starts 0 and 4 in 5 rows, village 0 has 4 - 0 - 1 = 3
    // children, and the last one, ending at the list's end, has 5 - 4 - 1 = 0.
    const int end = v + 1 < villageCount() ? m_villageStarts[v + 1] : int(m_items.size());
    return end - m_villageStarts[v] - 1;
}

int VillageTree::villageOf(int flatIndex) const
{
    // Finds the first village starting after the row; the one before it owns the row. With starts
    // 0 and 4, row 2 gives village 0, and row 4 gives village 1 itself.
    const auto it = std::upper_bound(m_villageStarts.begin(), m_villageStarts.end(), flatIndex);
    return int(it - m_villageStarts.begin()) - 1;
}

int VillageTree::find(const QString &text, int start, TreeMatch match, bool exactCase) const
{
    const Qt::CaseSensitivity cs = exactCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Looks at villages and subscribers alike, from start to the end without wrapping round; a
    // negative start counts as 0.
    for (int i = std::max(start, 0); i < int(m_items.size()); ++i) {
        const QString &candidate = m_items[i].text;
        bool hit = false;
        switch (match) {
        case TreeMatch::BeginsWith: hit = candidate.startsWith(text, cs); break;
        case TreeMatch::Equal: hit = candidate.compare(text, cs) == 0; break;
        case TreeMatch::Contains: hit = candidate.contains(text, cs); break;
        }
        if (hit)
            return i;
    }
    return -1;
}

int VillageTree::findRecord(int record) const
{
    // Row 0 is the lowest possible, so the search lands on the record's first row. With pairs
    // (3,2), (3,7), (5,1), record 3 gives row 2, while record 4 lands on (5,1) and gives -1.
    const auto it = std::lower_bound(m_recordRows.begin(), m_recordRows.end(), std::pair{record, 0});
    return it != m_recordRows.end() && it->first == record ? it->second : -1;
}

void VillageTree::shareNames(const std::vector<int> &records, const QStringList &names)
{
    // Both sides in record order, each read once front to back: a search of the
    // list for every item would miss the cache at every step with a million names.
    size_t i = 0;
    // records must be ascending, with names parallel to it. i stays put after a match because the
    // same record may have further rows under other villages.
    for (const auto &[record, row] : m_recordRows) {
        while (i < records.size() && records[i] < record)
            ++i;
        if (i == records.size())
            break;
        TreeItem &item = m_items[size_t(row)];
        // Assigning an equal text changes nothing visible, but the row then shares the string data
        // of names instead of keeping its own copy.
        if (records[i] == record && names[qsizetype(i)] == item.text)
            item.text = names[qsizetype(i)];
    }
}

void VillageTree::appendVillage(const QString &name)
{
    m_items.push_back(villageItem(name));
    index();
}

void VillageTree::remove(int flatIndex)
{
    if (flatIndex < 0 || flatIndex >= int(m_items.size()))
        return;
    // Rows from flatIndex up to, but not including, end are erased. A village takes its
    // subscribers along, since they would otherwise fall under the village before it; a subscriber
    // goes alone, and its rows under other villages stay.
    int end = flatIndex + 1;
    if (m_items[flatIndex].level == 0)
        while (end < int(m_items.size()) && m_items[end].level == 1)
            ++end;
    m_items.erase(m_items.begin() + flatIndex, m_items.begin() + end);
    index();
}

} // namespace vendrel
