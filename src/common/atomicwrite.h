#pragma once
// Replacing a whole file so that a crash leaves either the old or the new content.

#include <QByteArray>
#include <QString>

namespace vendrel {

// Writes bytes to a temporary file beside path, flushes it to disk and renames it
// over path. false (and path untouched) when any step fails.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace vendrel
