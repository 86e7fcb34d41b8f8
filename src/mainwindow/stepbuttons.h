#pragma once
// When the 上一户 and 下一户 buttons are enabled.

namespace vendrel {

struct StepButtons {
    bool previous = false;
    bool next = false;
    bool operator==(const StepButtons &) const = default;
};

// After every selection: by the list item selected (index of count items, -1 for none).
StepButtons stepButtonsForItem(int index, int count);

// The list item a step moves to from index, or index itself when it cannot move.
int stepTarget(int index, int count, bool forward);

} // namespace vendrel
