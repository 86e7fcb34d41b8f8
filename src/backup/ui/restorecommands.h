#pragma once
// 账务管理 > 恢复数据, and the same list offered when the start-up cannot open a
// damaged subscriber database.

#include <QDateTime>
#include <QString>

class QWidget;

namespace vendrel {

class CommandTable;
class MainView;
class Office;
struct Services;

void connectRestoreCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// 恢复数据 (administrator only): the list of backups, the question naming the
// chosen backup and the current data, the restore and its message; the display
// is refreshed after a restore.
void restoreDataCommand(const Services &services, Office &office, MainView &view);

// The start-up's refusal of a damaged subscriber database (refusal, the message
// it shows), offering the restore list after the administrator password. True
// when a backup has been put in place, so the database can be opened again.
// uncheckedSettings, when valid, is the creation time of settings that no login
// has checked against the subscriber data yet: a backup they are younger than is
// refused, for once restored it counts as made now.
bool offerRestoreAtStart(const Services &services, QWidget *parent, const QString &refusal,
                         const QDateTime &uncheckedSettings = {});

} // namespace vendrel
