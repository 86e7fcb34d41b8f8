#pragma once
// Loops whose steps share nothing, split over the cores.

#include <cstddef>
#include <functional>

namespace vendrel {

// Runs work(first, end) over parts of [0, count) at once, one part a core (at
// most eight) and none smaller than minPart, this thread taking the first part.
// Returns when every part is done.
void inParts(size_t count, size_t minPart, const std::function<void(size_t first, size_t end)> &work);

} // namespace vendrel
