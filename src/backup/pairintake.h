#pragma once
// A subscriber pair brought in from elsewhere (the floppy drive, a backup folder)
// to take the place of the live one: copied into the program directory, checked
// whole there, and swapped in with the replaced pair kept in a folder of its own.

#include "common/result.h"
#include "platform/filesystem.h"
#include "platform/locations.h"
#include "session/office.h"

#include <QDateTime>

namespace vendrel {

// How messages name the pair's origin and the action, e.g. "软盘上的" and "导入".
struct IntakeWords {
    QString source;
    QString action;
};

// Copies the pair at sourceMain to the scratch pair scratchName in the program
// directory and checks the copy whole: headers and the room for it (and for the
// live pair at liveMain kept beside it) first, then the program's own schema and
// fields, every record and memo text readable, a system record, and opened as
// the program opens it. An accepted copy counts as made now (so the login's
// creation-time check takes it for this office's). The path of the copy, or why
// it is refused; a refused pair leaves nothing behind.
Result<QString> fetchIncomingPair(FileSystem &fs, const Locations &where, const QString &sourceMain,
                                  const QString &scratchName, const QString &liveMain, const QDateTime &now,
                                  const IntakeWords &words);

struct SwapOutcome {
    // The incoming pair is the live one now (or a swap begun will be finished by
    // the next open).
    Status swapped;
    // Whether the replaced pair is in the kept folder.
    Status kept;
};

// With the live pair closed: the live pair is copied into keptFolder (replacing
// that folder's earlier content only when the swap happens), the incoming pair
// takes its place and the tree cache, which belongs to the replaced data, goes.
// A failed swap removes the incoming pair and leaves the live pair and keptFolder
// as they were.
SwapOutcome swapInClosed(FileSystem &fs, const Locations &where, const QString &incoming, const QString &liveMain,
                         const QString &keptFolder);

// The same on the office: the subscriber database is closed around the swap and
// opened again with open (on its first subscriber when the data was replaced).
// reopened fails when it cannot be opened again: the run must end.
SwapOutcome swapIn(Office &office, FileSystem &fs, const Locations &where, const QString &incoming,
                   const QString &keptFolder, const Office::SubscriberOpener &open, Status &reopened);

// Copies a file over to (replacing it) and flushes the copy to disk.
bool copyFlushed(FileSystem &fs, const QString &from, const QString &to);
// Room for the few bytes of a swap's intent file: one cluster.
constexpr qint64 kIntentRoom = 4096;
// Both files of a pair, in bytes; a missing file counts 0.
qint64 pairSize(const FileSystem &fs, const QString &mainPath);
// A size for the operator: whole kilobytes, rounded up.
QString kilobytes(qint64 bytes);

} // namespace vendrel
