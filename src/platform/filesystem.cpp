#include "platform/filesystem.h"

#include "platform/filesync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vendrel {

namespace {

// Also true for a dangling symbolic link, which a rename would replace.
bool occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

bool LocalFileSystem::exists(const QString &path) const
{
    return QFileInfo::exists(path);
}

bool LocalFileSystem::isDir(const QString &path) const
{
    return QFileInfo(path).isDir();
}

qint64 LocalFileSystem::size(const QString &path) const
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

qint64 LocalFileSystem::freeSpace(const QString &path) const
{
    // A file that does not exist yet: the volume of its folder.
    const QFileInfo info(path);
    const QString existing = info.exists() ? path : info.absolutePath();
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(nativePath(existing), error);
    return error ? -1 : qint64(space.available);
}

QDateTime LocalFileSystem::modified(const QString &path) const
{
    return QFileInfo(path).lastModified();
}

bool LocalFileSystem::makeDir(const QString &path)
{
    return QDir().mkpath(path);
}

bool LocalFileSystem::copyFile(const QString &from, const QString &to)
{
    if (occupied(to))
        return false;
    return QFile::copy(from, to);
}

bool LocalFileSystem::moveReplacing(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isFile())
        return false;
    std::error_code error;
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    if (!error)
        return true;
    // Another volume: write the target through a temporary file renamed over it, so it
    // is never half written; the source goes only once the target is complete.
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size())
            return false;
    }
    return target.commit() && QFile::remove(from);
}

bool LocalFileSystem::rename(const QString &from, const QString &to)
{
    if (!occupied(from) || occupied(to))
        return false;
    return QDir().rename(from, to);
}

bool LocalFileSystem::remove(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

bool LocalFileSystem::setHidden(const QString &path, bool hidden)
{
    if (!occupied(path))
        return false;
#ifdef Q_OS_WIN
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD wanted = hidden ? (attributes | FILE_ATTRIBUTE_HIDDEN) : (attributes & ~DWORD(FILE_ATTRIBUTE_HIDDEN));
    return wanted == attributes || SetFileAttributesW(native.c_str(), wanted);
#else
    // Other systems have no hidden attribute (a leading dot is part of the name).
    Q_UNUSED(hidden);
    return true;
#endif
}

QByteArray LocalFileSystem::readAll(const QString &path, bool *ok) const
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    QByteArray bytes = opened ? file.readAll() : QByteArray();
    if (ok)
        *ok = opened && file.error() == QFileDevice::NoError;
    return bytes;
}

bool LocalFileSystem::writeAll(const QString &path, const QByteArray &bytes)
{
    return writeWith(path, [&bytes](QIODevice &out) { return out.write(bytes) == bytes.size(); });
}

bool LocalFileSystem::writeWith(const QString &path, const ContentWriter &write)
{
    // QSaveFile writes a temporary file beside path and renames it over path on
    // commit; when anything fails before that it removes the temporary file again.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !syncOpenFile(file))
        return false;
    if (!file.commit())
        return false;
    // The rename itself lives in the folder: until that is flushed, a power cut can
    // bring back the old content.
    return syncDir(QFileInfo(path).absolutePath());
}

bool LocalFileSystem::syncFile(const QString &path)
{
    return vendrel::syncFile(path);
}

bool LocalFileSystem::syncDir(const QString &path)
{
    return vendrel::syncDir(path);
}

} // namespace vendrel
