#pragma once
// Where the system limits the size of the files a process writes (ulimit -f),
// a write past the limit ends the process with a signal (SIGXFSZ) unless the
// signal is ignored; ignored, the write fails like one on a full disk, and the
// program tells the operator as it does then. Windows has no such signal.

namespace vendrel {

// Called once at the start of the program, before anything is written.
void failWritesPastFileSizeLimit();

} // namespace vendrel
