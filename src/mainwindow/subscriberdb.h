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

// Creates mainPath (with the subscriber fields) only when it does not exist, opens
// it exclusively and, when it holds no record, adds the system record: empty, its
// billing date (field 13) set to now. Errors carry the operator's message.
Result<std::unique_ptr<RecordDb>> openSubscriberDatabase(const FileSystem &fs, const QString &mainPath,
                                                         const QDateTime &now);

} // namespace vendrel
