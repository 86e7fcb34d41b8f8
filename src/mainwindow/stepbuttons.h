#pragma once
// When the 上一户 and 下一户 buttons are enabled.

namespace vendrel {

struct StepButtons {
    bool previous = false;
    bool next = false;
    bool operator==(const StepButtons &) const = default;
};

// After a step, or a selection made by the browsing itself: by the list item
// selected (index of count items).
StepButtons stepButtonsForItem(int index, int count);
// After a subscriber was picked in the village tree: by the record shown, with
// record 2 the first subscriber and recordCount the last record.
StepButtons stepButtonsForRecord(int record, int recordCount);

// The list item a step moves to from index, or index itself when it cannot move.
int stepTarget(int index, int count, bool forward);

} // namespace vendrel
