/*
 * Checks the list-stepping arithmetic without a window: which of the two step buttons is enabled
 * for an index and count, and where a step lands.
 */
#include "mainwindow/stepbuttons.h"

#include <gtest/gtest.h>

using namespace vendrel;

TEST(StepButtons, ByListItem)
{
    struct Case { int index, count; StepButtons expected; };
    const Case cases[] = {
        {0, 3, {false, true}}, {1, 3, {true, true}}, {2, 3, {true, false}},
        {0, 1, {false, false}}, {-1, 0, {false, false}}, {-1, 2, {false, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stepButtonsForItem(c.index, c.count), c.expected) << c.index << "/" << c.count;
}

TEST(StepButtons, StepsNeverPassEitherEnd)
{
    EXPECT_EQ(stepTarget(0, 3, false), 0);
    EXPECT_EQ(stepTarget(0, 3, true), 1);
    EXPECT_EQ(stepTarget(2, 3, true), 2);
    EXPECT_EQ(stepTarget(2, 3, false), 1);
    // With nothing selected (-1), stepping forward enters at item 0, while stepping back stays at
    // -1.
    EXPECT_EQ(stepTarget(-1, 3, true), 0);
    EXPECT_EQ(stepTarget(-1, 3, false), -1);
    EXPECT_EQ(stepTarget(-1, 0, true), -1);
}
