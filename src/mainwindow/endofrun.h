#pragma once
// What ending the run does to the files: every database is closed and the scratch
// lists (xdqd, qd1 .. qd4, each with its memo file) are deleted.

namespace vendrel {

struct Session;

// Deletions that fail are passed over.
void endRun(Session &session);

} // namespace vendrel
