#pragma once
// What ending the run does to the files, once the open office is closed: the
// scratch lists (xdqd, qd1 .. qd4, each with its memo file) are deleted.

namespace vendrel {

struct Services;

// Deletions that fail are passed over: a list left behind is written anew by the
// next list command.
void endRun(const Services &services);

} // namespace vendrel
