#pragma once
#include <QTemporaryDir>
#include <QString>

namespace vendrel::test {

// A fresh program directory per test, removed afterwards.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace vendrel::test
