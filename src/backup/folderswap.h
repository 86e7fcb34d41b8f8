#pragma once
// A folder of copies replaced as a whole: the new content is made in a sibling
// working folder and flushed to disk before it takes the folder's name, so the
// folder of that name always holds one complete set of copies, the old or the new.

#include "common/result.h"
#include "platform/filesystem.h"

#include <QStringList>
#include <functional>

namespace vendrel {

// fill writes the new content into the (empty) working folder it is given. Only
// when it succeeds does the working folder take the place of folder; otherwise
// folder stays as it was and fill's error is returned. A swap a crash interrupted
// (the old folder set aside, the new one not yet in place) is put back first.
// The program's own entries are what fill writes and ownNames (files it writes
// there at other times); every other entry of the old folder was put there by
// someone else and is copied into the new folder first, so nothing is lost.
Status replaceFolder(FileSystem &fs, const QString &folder, const std::function<Status(const QString &working)> &fill,
                     const QStringList &ownNames = {});

} // namespace vendrel
