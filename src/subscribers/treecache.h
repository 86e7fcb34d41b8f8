#pragma once
// The village tree cache sxk: discarded by every change of subscribers or villages,
// so that the next refresh of the main window rebuilds the tree.

namespace vendrel {

struct Services;

void discardTreeCache(const Services &services);

} // namespace vendrel
