#include "platform/filesync.h"

#include <QFile>
#include <filesystem>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vendrel {

bool syncOpenFile(QFileDevice &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
#else
    return ::fsync(file.handle()) == 0;
#endif
}

bool syncFile(const QString &path)
{
    QFile file(path);
#ifdef Q_OS_WIN
    // FlushFileBuffers needs a handle with write access.
    const QIODevice::OpenMode mode = QIODevice::ReadWrite;
#else
    // Any descriptor will do, so a read-only copy can be flushed too.
    const QIODevice::OpenMode mode = QIODevice::ReadOnly;
#endif
    return file.open(mode) && syncOpenFile(file);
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

bool renameReplacing(const QString &from, const QString &to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    return !ec;
}

} // namespace vendrel
