#pragma once
// The real file system, killing its own process just before the n-th change
// it is asked to make: a crash test can stop a many-step write after each of its steps.

#include "platform/filesystem.h"
#include "support/childprocess.h"

namespace vendrel::test {

class KillingFileSystem final : public LocalFileSystem {
public:
    explicit KillingFileSystem(int killAt) : m_killAt(killAt) {}

    bool makeDir(const QString &path) override { return step() && LocalFileSystem::makeDir(path); }
    bool copyFile(const QString &from, const QString &to) override { return step() && LocalFileSystem::copyFile(from, to); }
    bool moveReplacing(const QString &from, const QString &to) override
    {
        return step() && LocalFileSystem::moveReplacing(from, to);
    }
    bool rename(const QString &from, const QString &to) override { return step() && LocalFileSystem::rename(from, to); }
    bool remove(const QString &path) override { return step() && LocalFileSystem::remove(path); }
    bool writeAll(const QString &path, const QByteArray &bytes) override
    {
        return step() && LocalFileSystem::writeAll(path, bytes);
    }
    bool writeWith(const QString &path, const ContentWriter &write) override
    {
        return step() && LocalFileSystem::writeWith(path, write);
    }
    bool syncFile(const QString &path) override { return step() && LocalFileSystem::syncFile(path); }
    bool syncDir(const QString &path) override { return step() && LocalFileSystem::syncDir(path); }

private:
    bool step()
    {
        if (++m_calls == m_killAt)
            killSelf();
        return true;
    }

    int m_killAt;
    int m_calls = 0;
};

} // namespace vendrel::test
