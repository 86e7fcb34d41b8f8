#pragma once
// Durable file steps for replacing database files: flush to disk, rename over.

#include <QByteArray>
#include <QString>

namespace vendrel {

bool syncFile(const QString &path);
bool syncDir(const QString &dirPath);
// Writes bytes to path through a temporary file, flushed, renamed and the folder flushed.
bool writeFileDurably(const QString &path, const QByteArray &bytes);
// Renames from over to, replacing an existing file in one step.
bool renameReplacing(const QString &from, const QString &to);

} // namespace vendrel
