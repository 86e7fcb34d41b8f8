/*
 * Makes the link with the Win32 call on Windows, which takes the link name first, and with Qt
 * elsewhere, which takes the target first.
 */
#include "symlink.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QDir>
#include <windows.h>
#endif

namespace vendrel::test {

bool makeSymbolicLink(const QString &target, const QString &link)
{
#ifdef Q_OS_WIN
    CreateSymbolicLinkW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(link).utf16()),
                        reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(target).utf16()),
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // Success is judged by what exists on disk.
    return QFileInfo(link).isSymbolicLink();
#else
    return QFile::link(target, link);
#endif
}

} // namespace vendrel::test
