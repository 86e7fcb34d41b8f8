#pragma once
// The administrator's password checked outside the login: where a run that has
// no office yet (the start-up's damaged subscriber database) offers something
// only the administrator may do. And the login's guard against a settings
// database made anew, for a pair put in place before any login has checked it.

#include "common/result.h"

#include <QDateTime>
#include <QString>

namespace vendrel {

// Shown when the settings database is younger than the subscriber data: it was
// made anew, which would have cleared the passwords.
inline const QString kSettingsMadeAnew = QStringLiteral("非法操作!可能是原密码文件被删除,请与软件作者联系");

// Whether typed is the administrator password kept in the settings database at
// settingsPath; an error when that database cannot be read.
Result<bool> adminPasswordMatches(const QString &settingsPath, const QString &typed);

// Whether settings created at settingsCreated are younger than the pair at
// pairMain, so that they cannot be this office's. A pair brought in counts as
// made when it came, so a restore must be checked before, not after.
Result<bool> settingsYoungerThan(const QDateTime &settingsCreated, const QString &pairMain);

} // namespace vendrel
