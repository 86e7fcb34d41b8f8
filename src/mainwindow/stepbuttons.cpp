/*
 * Derives the step buttons' state and a step's target from the same two list bounds.
 */
#include "mainwindow/stepbuttons.h"

namespace vendrel {

StepButtons stepButtonsForItem(int index, int count)
{
    return {index > 0, index < count - 1};
}

int stepTarget(int index, int count, bool forward)
{
    if (count == 0)
        return index;
    // From -1 with items present, a forward step lands on item 0.
    if (forward)
        return index < count - 1 ? index + 1 : index;
    return index > 0 ? index - 1 : index;
}

} // namespace vendrel
