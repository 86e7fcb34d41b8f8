#pragma once
// Opening the subscriber database for the run: created with its system record
// when it does not exist yet, opened for exclusive use, never replaced when it
// exists but cannot be read.

#include "common/result.h"
#include "platform/filesystem.h"
#include "storage/recorddb.h"

#include <QDateTime>
#include <memory>

namespace vendrel {

// The message when the database cannot be created.
inline const QString kCreateDatabaseFailed = QStringLiteral("创建数据库失败，请重试");
// Where the backups are and how one is put back; ends every refusal of damaged files.
inline const QString kRestoreFromBackup = QStringLiteral(
    "备份都在程序所在的文件夹中：以日期命名的每日备份文件夹（如“2009年1月5日”），"
    "按月份归档的文件夹“1”至“12”（每日备份文件夹按月移入其中），以及“随时备份”文件夹。"
    "恢复方法：先关闭本程序，再把某次备份中的 xdgj.kvf 和 xdgj.edt 复制到程序所在的文件夹，替换同名文件。");

// Whether db has the subscriber field list exactly (names, types and lengths, in
// order); the error names the file and the first field that differs.
Status checkSubscriberLayout(const RecordDb &db);

// Creates mainPath (with the subscriber fields) only when it does not exist, opens
// it exclusively and, when it holds no record, adds the system record: empty, its
// billing date (field 13) set to now. Errors carry the operator's message.
Result<std::unique_ptr<RecordDb>> openSubscriberDatabase(const FileSystem &fs, const QString &mainPath,
                                                         const QDateTime &now,
                                                         OpenCheck check = OpenCheck::Integrity);

} // namespace vendrel
