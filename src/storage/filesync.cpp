/*
 * Replaces a file so that a crash leaves either the old or the new content under its name: the
 * bytes go to a temporary file, which is flushed, renamed over the target and fixed by a folder
 * flush. Each step reports failure as false.
 */
#include "storage/filesync.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vendrel {

bool syncFile(const QString &path)
{
    QFile file(path);
    // ReadWrite keeps the existing content, and FlushFileBuffers needs a handle with write access.
    if (!file.open(QIODevice::ReadWrite))
        return false;
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
#else
    return ::fsync(file.handle()) == 0;
#endif
}

bool syncDir(const QString &dirPath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(dirPath);
    return true; // NTFS makes renames durable with the file's own metadata
#else
    const int fd = ::open(QFile::encodeName(dirPath).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

bool writeFileDurably(const QString &path, const QByteArray &bytes)
{
    const QString temp = path + QStringLiteral(".tmp");
    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        if (file.write(bytes) != bytes.size() || !file.flush())
            return false;
    }
    // The order matters: renaming before the flush could expose a name whose data is not yet on
    // disk. If only syncDir fails, path already holds the new bytes.
    return syncFile(temp) && renameReplacing(temp, path) && syncDir(QFileInfo(path).absolutePath());
}

bool renameReplacing(const QString &from, const QString &to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    return !ec;
}

} // namespace vendrel
