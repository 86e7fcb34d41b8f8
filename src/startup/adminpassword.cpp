/*
 * Answers two questions about the settings database by opening files briefly in shared mode:
 * whether a typed password matches the administrator's, and whether the settings are newer than a
 * subscriber pair.
 */
#include "startup/adminpassword.h"

#include "startup/passwords.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"

namespace vendrel {

Result<bool> adminPasswordMatches(const QString &settingsPath, const QString &typed)
{
    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(settingsPath, ShareMode::Shared);
    if (!opened)
        return opened.status();
    RecordDb &db = **opened;
    if (!db.go(1))
        return Status::error(StatusCode::Damaged, QStringLiteral("%1 中没有设置记录").arg(settingsPath));
    const QByteArray stored = db.bytes(settings::AdminPassword);
    // Checked before comparing, so a failed read is returned as an error and not as a wrong
    // password.
    if (const Status &read = db.readStatus(); !read)
        return read;
    return passwordMatches(stored, typed);
}

Result<bool> settingsYoungerThan(const QDateTime &settingsCreated, const QString &pairMain)
{
    // Only the creation time is read; the pair is checked whole where it comes in.
    Result<std::unique_ptr<RecordDb>> pair = RecordDb::open(pairMain, ShareMode::Shared, OpenCheck::Header);
    if (!pair)
        return pair.status();
    // Strictly later: settings from 10:00 against a pair from 09:00 give true, equal times false.
    return settingsCreated > (*pair)->created();
}

} // namespace vendrel
