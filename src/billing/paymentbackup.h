#pragma once
// The payment backup: before each payment the subscriber's record, as it stands,
// is copied into a small database of the subscriber layout in the hidden folder
// 交费备份, named after the subscriber, so that 取消交费 can put it back.

#include "common/result.h"
#include "storage/recorddb.h"

#include <QDateTime>
#include <QString>

namespace vendrel {

class FileSystem;
struct SubscriberRecord;

// The backup's main file name for a subscriber name: the name, then "xdgj.kvf".
// A character a file name cannot carry (\ / : * ? " < > |, control characters),
// a letter with case (A, a, Ａ) and the escape mark % itself are written as % and
// four hex digits of the character, as are the dots of a name of nothing but
// dots. So the name never leaves the folder and two names never share a file,
// not even where file names compare without case.
QString paymentBackupFileName(const QString &name);

// The backup of name inside backupDir.
QString paymentBackupPath(const QString &backupDir, const QString &name);

// Copies every record of db with record's name and user number (found through
// the index, not by reading them all) into the backup of that name, in place of
// what it held, in one transaction, stamped with the pair and the record db is
// on (the household paid). The folder is made when missing and hidden.
Status savePaymentBackup(FileSystem &fs, const QString &backupDir, RecordDb &db, const SubscriberRecord &record,
                         const QDateTime &now);

} // namespace vendrel
