#include "platform/filesync.h"

#include <QDir>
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

#ifdef Q_OS_WIN
namespace {

std::wstring nativeName(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// FlushFileBuffers needs a handle with write access, to a folder as well.
bool flush(const std::wstring &path, DWORD flags)
{
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool ok = FlushFileBuffers(handle);
    // A file system that cannot flush a folder (FAT) writes its entries with the files.
    if (!ok && (flags & FILE_FLAG_BACKUP_SEMANTICS))
        ok = GetLastError() == ERROR_INVALID_FUNCTION;
    CloseHandle(handle);
    return ok;
}

} // namespace

bool syncFile(const QString &path)
{
    const std::wstring native = nativeName(path);
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // A read-only file (a copy from the floppy) opens for writing only while the
    // attribute is off.
    const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
    if (readOnly && !SetFileAttributesW(native.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
        return false;
    const bool flushed = flush(native, FILE_ATTRIBUTE_NORMAL);
    return (!readOnly || SetFileAttributesW(native.c_str(), attributes)) && flushed;
}

bool syncDir(const QString &dirPath)
{
    const std::wstring native = nativeName(dirPath);
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    return flush(native, FILE_FLAG_BACKUP_SEMANTICS);
}
#else
bool syncFile(const QString &path)
{
    // Any descriptor will do, so a read-only copy can be flushed too.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && syncOpenFile(file);
}

bool syncDir(const QString &dirPath)
{
    const int fd = ::open(QFile::encodeName(dirPath).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
#endif

bool renameReplacing(const QString &from, const QString &to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    return !ec;
}

} // namespace vendrel
