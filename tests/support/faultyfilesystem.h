#pragma once
// The real file system with chosen operations made to fail, to test how callers
// handle a copy, rename or write that does not happen. A failing call does nothing.

#include "platform/filesystem.h"

#include <QList>

namespace vendrel::test {

class FaultyFileSystem final : public LocalFileSystem {
public:
    enum class Op { MakeDir, CopyFile, MoveReplacing, Rename, Remove, SetHidden, ReadAll, WriteAll, SyncFile, SyncDir };

    // op fails for every path that contains pathPart (any path when empty), once
    // `after` such calls have gone through.
    void failOn(Op op, const QString &pathPart = {}, int after = 0) { m_faults.append({op, pathPart, after}); }
    // Every operation works again.
    void heal() { m_faults.clear(); }
    // Paths containing pathPart report this much free space (as a small or full disk would).
    void setFreeSpace(const QString &pathPart, qint64 bytes) { m_freeSpace.append({pathPart, bytes}); }

    qint64 freeSpace(const QString &path) const override
    {
        for (const auto &[part, bytes] : m_freeSpace)
            if (path.contains(part))
                return bytes;
        return LocalFileSystem::freeSpace(path);
    }

    bool makeDir(const QString &path) override
    {
        return !fails(Op::MakeDir, path) && LocalFileSystem::makeDir(path);
    }
    bool copyFile(const QString &from, const QString &to) override
    {
        return !fails(Op::CopyFile, from, to) && LocalFileSystem::copyFile(from, to);
    }
    bool moveReplacing(const QString &from, const QString &to) override
    {
        return !fails(Op::MoveReplacing, from, to) && LocalFileSystem::moveReplacing(from, to);
    }
    bool rename(const QString &from, const QString &to) override
    {
        return !fails(Op::Rename, from, to) && LocalFileSystem::rename(from, to);
    }
    bool remove(const QString &path) override
    {
        return !fails(Op::Remove, path) && LocalFileSystem::remove(path);
    }
    bool setHidden(const QString &path, bool hidden) override
    {
        return !fails(Op::SetHidden, path) && LocalFileSystem::setHidden(path, hidden);
    }
    QByteArray readAll(const QString &path, bool *ok = nullptr) const override
    {
        if (fails(Op::ReadAll, path)) {
            if (ok)
                *ok = false;
            return {};
        }
        return LocalFileSystem::readAll(path, ok);
    }
    bool writeAll(const QString &path, const QByteArray &bytes) override
    {
        return !fails(Op::WriteAll, path) && LocalFileSystem::writeAll(path, bytes);
    }
    bool writeWith(const QString &path, const ContentWriter &write) override
    {
        return !fails(Op::WriteAll, path) && LocalFileSystem::writeWith(path, write);
    }
    bool syncFile(const QString &path) override
    {
        return !fails(Op::SyncFile, path) && LocalFileSystem::syncFile(path);
    }
    bool syncDir(const QString &path) override
    {
        return !fails(Op::SyncDir, path) && LocalFileSystem::syncDir(path);
    }

private:
    QList<std::pair<QString, qint64>> m_freeSpace;
    struct Fault {
        Op op;
        QString pathPart;
        int remainingSuccesses;
    };

    bool fails(Op op, const QString &path, const QString &other = {}) const
    {
        for (Fault &fault : m_faults) {
            if (fault.op != op || !(path.contains(fault.pathPart) || other.contains(fault.pathPart)))
                continue;
            if (fault.remainingSuccesses == 0)
                return true;
            --fault.remainingSuccesses;
        }
        return false;
    }

    mutable QList<Fault> m_faults;
};

} // namespace vendrel::test
