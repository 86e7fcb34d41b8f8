#pragma once
// A set of row ids given in ascending order, as a scan in id order meets them:
// one bit an id up to a bound (a look-up is one memory read, where a search of a
// sorted list of a million ids would miss the cache at every step), and a sorted
// list for the few ids of a foreign or much-edited file that lie beyond it.

#include <QtGlobal>
#include <vector>

namespace vendrel {

class IdSet {
public:
    // Ids must come in ascending order; one out of order is refused (false).
    bool add(qint64 id);
    bool contains(qint64 id) const;

private:
    static constexpr qint64 kMostBits = qint64(1) << 26; // 8 MB of bits at most
    std::vector<quint64> m_bits;   // ids 0 .. kMostBits - 1
    std::vector<qint64> m_outside; // the rest, ascending: negative ids come first
    qint64 m_last = 0;
    bool m_any = false;
};

} // namespace vendrel
