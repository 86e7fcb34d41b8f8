#pragma once
// A symbolic link for a test. QFile::link makes a .lnk shortcut on Windows, not a
// link; Windows makes real ones only with developer mode, and Wine not at all (it
// answers yes and makes nothing), so the caller skips where none came.

#include <QString>

namespace vendrel::test {

// True when link is now a symbolic link to target.
bool makeSymbolicLink(const QString &target, const QString &link);

} // namespace vendrel::test
