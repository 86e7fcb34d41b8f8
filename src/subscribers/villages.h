#pragma once
// The village registry pz.ini: registering and unregistering village names, and the
// membership rule that groups subscribers by the village names in their address.

#include "common/result.h"
#include "platform/filesystem.h"

#include <QString>
#include <QStringList>

namespace vendrel {

inline const QString kRegisterVillageTitle = QStringLiteral("请输入村名");
extern const QString kRegisterVillagePrompt;
inline const QString kVillageHasSubscribers = QStringLiteral("目前该村名下尚有用户,暂不能删除");

// "您输入的东庄村名已录入"
QString villageRegisteredMessage(const QString &village);

// A subscriber belongs to a village when the village name occurs in the address
// (characters, case-sensitive). An empty name belongs to nothing.
bool belongsToVillage(const QString &address, const QString &village);
// The check an address must pass before a subscriber is added or modified: it holds
// at least one registered village name.
bool passesVillageCheck(const QString &address, const QStringList &villages);

// Writes the village as section `name` with yy=name, appended to the registry. A name
// already registered, one the INI format or GBK cannot carry, a registry that cannot
// be read, or a failed write is refused with the operator's message; the file is
// then unchanged.
Status registerVillage(FileSystem &fs, const QString &registryPath, const QString &name);

// Removes the first section (file order) whose yy value is `name`. A name no section
// holds, a registry that cannot be read, or a failed write, is refused with the
// operator's message.
Status unregisterVillage(FileSystem &fs, const QString &registryPath, const QString &name);

} // namespace vendrel
