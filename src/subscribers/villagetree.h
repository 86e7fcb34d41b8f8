#pragma once
// The village tree of the main window: registered villages in registry order, each
// followed by the subscribers whose address contains the village name. Kept as a
// flat list in display order (the same order the cache file holds).

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace vendrel {

// Image numbers of the tree's image list.
namespace treeimage {
enum : int { Village = 0, VillageSelected = 1, Subscriber = 2, SubscriberSelected = 3, Count = 4 };
}

struct TreeItem {
    QString text;
    int level = 0;         // 0 village, 1 subscriber
    int image = treeimage::Village;
    int selectedImage = treeimage::VillageSelected;
    int value = 0;         // record number of a subscriber; 0 for a village

    bool operator==(const TreeItem &) const = default;
};

// One record as the tree sees it.
struct AddressEntry {
    int record = 0;
    QString name;
    QString address;
};

enum class TreeMatch { BeginsWith, Equal, Contains };

class VillageTree {
public:
    VillageTree() = default;
    // items must be well formed (see isWellFormed).
    explicit VillageTree(std::vector<TreeItem> items);

    // Villages in the given order; under each, in the given (record) order, every
    // entry whose address contains the village name. An entry whose address holds
    // two names is under both; one holding none is not in the tree.
    static VillageTree build(const QStringList &villages, const std::vector<AddressEntry> &entries);
    // Villages at level 0 with images 0/1 and value 0, subscribers at level 1 with
    // images 2/3 under a village.
    static bool isWellFormed(const std::vector<TreeItem> &items);
    static TreeItem villageItem(const QString &name);

    const std::vector<TreeItem> &items() const { return m_items; }
    bool isEmpty() const { return m_items.empty(); }
    int villageCount() const { return int(m_villageStarts.size()); }
    // Flat index of village v, and how many subscribers are under it.
    int villageIndex(int v) const { return m_villageStarts[v]; }
    int childCount(int v) const;
    // Which village a flat index belongs to (the village itself or one of its subscribers).
    int villageOf(int flatIndex) const;

    // First item from start (inclusive) whose text matches, or -1. Unless exactCase,
    // letters compare without regard to case.
    int find(const QString &text, int start, TreeMatch match, bool exactCase = false) const;
    // The first subscriber item of record, or -1 (a record is under every village its
    // address names, and under none when it names none).
    int findRecord(int record) const;

    // Lets every subscriber item whose text equals its record's name share that
    // name's text (names[i] belongs to record records[i], records ascending): a
    // tree read from its cache then keeps no second copy of the names.
    void shareNames(const std::vector<int> &records, const QStringList &names);

    void appendVillage(const QString &name);
    // Removes the item; a village goes with its subscribers.
    void remove(int flatIndex);

private:
    void index();

    std::vector<TreeItem> m_items;
    std::vector<int> m_villageStarts;
    std::vector<std::pair<int, int>> m_recordRows; // (record, flat index) of every subscriber item, ascending
};

} // namespace vendrel
