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

} // namespace

Status replaceFolder(FileSystem &fs, const QString &folder, const std::function<Status(const QString &working)> &fill)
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
    if (Status filled = fill(working); !filled) {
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
