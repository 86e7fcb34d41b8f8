/*
 * Keeps ids added in strictly rising order, one bit each from 0 up to kMostBits and a list for the
 * rest. Refusing an id not above the last keeps that list sorted, as the binary search in
 * contains() needs.
 */
#include "storage/idset.h"

#include <algorithm>

namespace vendrel {

bool IdSet::add(qint64 id)
{
    if (m_any && id <= m_last)
        return false;
    m_any = true;
    m_last = id;
    if (id < 0 || id >= kMostBits) {
        m_outside.push_back(id);
        return true;
    }
    const size_t word = size_t(id) / 64;
    if (word >= m_bits.size())
        m_bits.resize(std::min(std::max(word + 1, m_bits.size() * 2), size_t(kMostBits / 64)), 0);
    // Id 130 sets bit 2 of word 2.
    m_bits[word] |= quint64(1) << (id % 64);
    return true;
}

bool IdSet::contains(qint64 id) const
{
    if (id < 0 || id >= kMostBits)
        return std::binary_search(m_outside.begin(), m_outside.end(), id);
    const size_t word = size_t(id) / 64;
    return word < m_bits.size() && (m_bits[word] >> (id % 64) & 1) != 0;
}

} // namespace vendrel
