#include "backup/folderswap.h"

#include <QDir>
#include <QFileInfo>

namespace vendrel {

namespace {

// Leftovers of an earlier attempt; removing them may fail harmlessly, as the
// renames below then fail and say so.
void removeLeftover(const QString &path)
{
    if (QFileInfo::exists(path))
        QDir(path).removeRecursively();
}

// Copies a file, or a folder with everything in it, flushed to disk. A link is
// copied as what it points to; a link to a folder is refused rather than followed.
bool copyEntry(FileSystem &fs, const QFileInfo &from, const QString &to)
{
    if (!from.isDir())
        return fs.copyFile(from.filePath(), to) && fs.syncFile(to);
    if (from.isSymLink() || !fs.makeDir(to))
        return false;
    const QFileInfoList entries =
        QDir(from.filePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries)
        if (!copyEntry(fs, entry, QDir(to).filePath(entry.fileName())))
            return false;
    return fs.syncDir(to);
}

// The entries of folder that are not the program's own, copied into working.
Status carryOver(FileSystem &fs, const QString &folder, const QString &working, const QStringList &ownNames)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString to = QDir(working).filePath(entry.fileName());
        if (ownNames.contains(entry.fileName()) || fs.exists(to))
            continue;
        if (!copyEntry(fs, entry, to))
            return Status::error(StatusCode::Io, QStringLiteral("无法把 %1 留在新的 %2 中").arg(entry.filePath(), folder));
    }
    return {};
}

} // namespace

Status replaceFolder(FileSystem &fs, const QString &folder, const std::function<Status(const QString &working)> &fill,
                     const QStringList &ownNames)
{
    const QString working = folder + QStringLiteral("未完成");
    const QString setAside = folder + QStringLiteral("旧");
    const QString parent = QFileInfo(folder).absolutePath();
    const auto failed = [](const QString &what) { return Status::error(StatusCode::Io, what); };

    // Killed between the two renames: the set-aside folder is the last complete one.
    if (!fs.exists(folder) && fs.exists(setAside) && !fs.rename(setAside, folder))
        return failed(QStringLiteral("无法把文件夹 %1 改回 %2").arg(setAside, folder));
    removeLeftover(setAside);
    removeLeftover(working);
    if (!fs.makeDir(working))
        return failed(QStringLiteral("无法建立文件夹 %1").arg(working));
    Status filled = fill(working);
    if (filled)
        filled = carryOver(fs, folder, working, ownNames);
    if (!filled) {
        removeLeftover(working);
        return filled;
    }
    if (!fs.syncDir(working))
        return failed(QStringLiteral("无法写入磁盘: %1").arg(working));

    const bool hadFolder = fs.exists(folder);
    if (hadFolder && !fs.rename(folder, setAside))
        return failed(QStringLiteral("无法替换文件夹 %1").arg(folder));
    if (!fs.rename(working, folder)) {
        if (hadFolder && !fs.rename(setAside, folder))
            return failed(QStringLiteral("无法替换文件夹 %1, 上一次的内容在 %2 中").arg(folder, setAside));
        return failed(QStringLiteral("无法替换文件夹 %1").arg(folder));
    }
    if (!fs.syncDir(parent))
        return failed(QStringLiteral("无法写入磁盘: %1").arg(folder));
    removeLeftover(setAside);
    return {};
}

} // namespace vendrel
