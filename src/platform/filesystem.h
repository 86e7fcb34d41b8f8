#pragma once
// File operations the program needs, behind one interface so a test can make any
// of them fail. Paths are absolute or relative to the program directory.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class QIODevice;

namespace vendrel {

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual bool exists(const QString &path) const = 0;
    virtual bool isDir(const QString &path) const = 0;
    virtual qint64 size(const QString &path) const = 0; // -1 when missing
    // Bytes this program may still write on the volume of path (a folder, or a
    // file and its folder); -1 when it cannot be told.
    virtual qint64 freeSpace(const QString &path) const = 0;
    virtual QDateTime modified(const QString &path) const = 0;
    virtual bool makeDir(const QString &path) = 0;       // with parents; true if it exists
    virtual bool copyFile(const QString &from, const QString &to) = 0; // never overwrites
    // A file takes the place of to (an existing file there is replaced in one step).
    virtual bool moveReplacing(const QString &from, const QString &to) = 0;
    virtual bool rename(const QString &from, const QString &to) = 0;   // files or folders; never overwrites
    virtual bool remove(const QString &path) = 0;        // a file; true if it is gone
    // The hidden attribute on Windows; other systems have none, so there it only
    // tells whether the path exists.
    virtual bool setHidden(const QString &path, bool hidden) = 0;
    virtual QByteArray readAll(const QString &path, bool *ok = nullptr) const = 0;
    // Written to a temporary file, flushed to disk and renamed into place, with the
    // folder flushed after the rename: a crash or power cut leaves the old or the new
    // content, and true means the new content is on disk. Every whole-file writer uses it.
    virtual bool writeAll(const QString &path, const QByteArray &bytes) = 0;
    // The same, with the content written by write as it goes, so a large file never
    // has to be held whole; write returning false keeps the old content.
    using ContentWriter = std::function<bool(QIODevice &out)>;
    virtual bool writeWith(const QString &path, const ContentWriter &write) = 0;
    // Flush a file's content, or a folder's entries (new, renamed or removed files), to disk.
    virtual bool syncFile(const QString &path) = 0;
    virtual bool syncDir(const QString &path) = 0;
};

// The real file system.
class LocalFileSystem : public FileSystem {
public:
    bool exists(const QString &path) const override;
    bool isDir(const QString &path) const override;
    qint64 size(const QString &path) const override;
    qint64 freeSpace(const QString &path) const override;
    QDateTime modified(const QString &path) const override;
    bool makeDir(const QString &path) override;
    bool copyFile(const QString &from, const QString &to) override;
    bool moveReplacing(const QString &from, const QString &to) override;
    bool rename(const QString &from, const QString &to) override;
    bool remove(const QString &path) override;
    bool setHidden(const QString &path, bool hidden) override;
    QByteArray readAll(const QString &path, bool *ok = nullptr) const override;
    bool writeAll(const QString &path, const QByteArray &bytes) override;
    bool writeWith(const QString &path, const ContentWriter &write) override;
    bool syncFile(const QString &path) override;
    bool syncDir(const QString &path) override;
};

} // namespace vendrel
