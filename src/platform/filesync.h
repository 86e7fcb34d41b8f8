#pragma once
// Making file changes durable: flushing a file or a folder entry to disk, and a
// rename that replaces its target in one step.

#include <QFileDevice>
#include <QString>

namespace vendrel {

// Flushes an open file's buffers and then the system's cache of it to disk.
bool syncOpenFile(QFileDevice &file);
bool syncFile(const QString &path);
// A rename or a new file is on disk only once its folder is flushed too.
bool syncDir(const QString &dirPath);
// Renames from over to, replacing an existing file in one step.
bool renameReplacing(const QString &from, const QString &to);

} // namespace vendrel
