// The set of ids a scan in id order notes.
#include "storage/idset.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vendrel;

namespace {

TEST(IdSet, HoldsExactlyTheIdsGivenWhereverTheyLie)
{
    const qint64 bound = qint64(1) << 26; // where the bits end
    // Ascending, because add refuses an id that is not above the last one; the values sit on both
    // sides of 63/64 and of bound.
    const qint64 ids[] = {std::numeric_limits<qint64>::min(), -5, 0, 1, 63, 64, 1000, bound - 1, bound,
                          qint64(1) << 40, std::numeric_limits<qint64>::max()};
    IdSet set;
    for (qint64 id : ids)
        ASSERT_TRUE(set.add(id)) << id;
    for (qint64 id : ids) {
        EXPECT_TRUE(set.contains(id)) << id;
        // The largest id is skipped because id + 1 would overflow. A successor is present only
        // where the list holds it too: 0 gives 1, 63 gives 64, bound - 1 gives bound.
        if (id != std::numeric_limits<qint64>::max())
            EXPECT_EQ(set.contains(id + 1), id + 1 == 1 || id + 1 == 64 || id + 1 == bound) << id + 1;
    }
    for (qint64 id : {qint64(-4), qint64(2), qint64(999), bound + 1, bound * 64, (qint64(1) << 40) - 1})
        EXPECT_FALSE(set.contains(id)) << id;
}

TEST(IdSet, RefusesAnIdOutOfOrder)
{
    IdSet set;
    ASSERT_TRUE(set.add(10));
    EXPECT_FALSE(set.add(10));
    EXPECT_FALSE(set.add(3));
    // The refused 3 left no trace, and the refusals do not stop a larger id.
    EXPECT_FALSE(set.contains(3));
    EXPECT_TRUE(set.add(11));
}

} // namespace
