#pragma once
// Carrying the subscriber database to and from drive A: as xdgj.kvf + xdgj.edt.
// The settings database, the INI files and the tree cache stay where they are.

#include "common/result.h"
#include "platform/filesystem.h"
#include "platform/locations.h"
#include "session/office.h"

#include <QDateTime>

namespace vendrel {

inline const QString kFloppyExportQuestion = QStringLiteral("软盘中若有资料将被覆盖,继续吗?");
inline const QString kFloppyKvfFailed = QStringLiteral("备份xdgj.kvf文件失败");
inline const QString kFloppyEdtFailed = QStringLiteral("备份xdgj.edt文件失败");
inline const QString kFloppyExported = QStringLiteral("备份成功");
inline const QString kFloppyImportQuestion = QStringLiteral("当前资料将被覆盖,继续吗?");
inline const QString kFloppyImported = QStringLiteral("导入成功");
inline const QString kFloppyImportFailed = QStringLiteral("导入失败请重试或者打开软件复制到软件所在目录");
// Where an import keeps the pair it replaced (the latest import only).
inline const QString kBeforeImportDir = QStringLiteral("导入前备份");

// Copies every record of subscribers into bf.kvf + bf.edt and puts that pair on the
// drive. Both files are written there under other names and checked, and then
// take the place of the drive's pair in one crash-safe swap: the drive never holds
// a new xdgj.kvf beside an old xdgj.edt. The error's message is kFloppyKvfFailed or
// kFloppyEdtFailed, after which bf.kvf and bf.edt stay in the program directory.
Status exportToFloppy(RecordDb &subscribers, FileSystem &fs, const Locations &where, const QDateTime &now);

struct ImportOutcome {
    // The operator's message: kFloppyImported (with the kept folder named) or
    // kFloppyImportFailed with the reason.
    Status imported;
    QString message;
    // The subscriber database could not be opened again: the run must end.
    Status reopened;
};

// Checks the drive's pair (both files, a pair of each other, whole, the subscriber
// fields, a system record) before anything changes, then closes the subscriber
// database, keeps its pair in 导入前备份, swaps the drive's pair in, discards the
// tree cache and opens the database again, on its first subscriber.
ImportOutcome importFromFloppy(Office &office, FileSystem &fs, const Locations &where,
                               const Office::SubscriberOpener &open);

} // namespace vendrel
