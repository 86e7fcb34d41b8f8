#pragma once
// Carrying the subscriber database to and from drive A: as xdgj.kvf + xdgj.edt.
// The settings database, the INI files and the tree cache stay where they are.

#include "common/result.h"
#include "platform/filesystem.h"
#include "platform/locations.h"
#include "platform/prompts.h"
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
// a new xdgj.kvf beside an old xdgj.edt. The drive's summary goes before the swap
// and the new pair's is written once it is in place. A drive without room for the new pair
// beside the old one is asked about first (prompts): on 是 the old pair goes
// before the new one is written, on 否 nothing is written. A failure's message
// starts with kFloppyKvfFailed or kFloppyEdtFailed when a file could not be
// written, or says what is missing or full; whatever the failed export wrote
// (bf.*, the drive's xdgjnew.*) is removed again.
Status exportToFloppy(RecordDb &subscribers, FileSystem &fs, Prompts &prompts, const Locations &where,
                      const QDateTime &now);

struct ImportOutcome {
    // The operator's message: kFloppyImported (with the kept folder named) or
    // kFloppyImportFailed with the reason.
    Status imported;
    QString message;
    // The subscriber database could not be opened again: the run must end.
    Status reopened;
};

// Checks the drive's pair whole before anything in the program folder changes:
// its headers and the room for it first, then a copy of it in the program folder
// (the program's own schema and fields, every record and memo text readable, a
// system record, and opened as the program opens it). A refused pair leaves the
// program folder as it was. An accepted one counts as made now (so the login's
// creation-time check takes it for this office's), takes the place of the
// subscriber database, whose pair is kept in 导入前备份, the tree cache is
// discarded, and the database is opened again, on its first subscriber. Messages
// name the files on the drive.
ImportOutcome importFromFloppy(Office &office, FileSystem &fs, const Locations &where, const QDateTime &now,
                               const Office::SubscriberOpener &open);

} // namespace vendrel
