#pragma once
// 取消交费: the payment backup of the current subscriber takes the place of its
// record, in place and in one transaction; the database stays open throughout.

#include "common/result.h"
#include "storage/subscriber.h"

#include <QString>

namespace vendrel {

class RecordDb;
struct PaymentDesk;

inline const QString kNoPaymentBackup = QStringLiteral(
    "没有找到该用户的交费备份数据,本功能仅在用户交费后有效,请确认刚才该用户是否已交费");
inline const QString kBackupNumberMismatch = QStringLiteral(
    "失败!检测到交费备份的用户编号不符,可能存在同名用户备份");
inline const QString kUndoQuestionTitle = QStringLiteral("提醒询问：");

// The refusal of an undo when more than the payment changed the record since
// the backup: changes names them (月租结转、新年结转、资料修改).
QString changedSinceBackupMessage(const QString &changes);

// The question before restoring a backup taken at backupTime.
QString undoQuestion(const QDateTime &backupTime, const QString &name);

// A payment backup: the record as it was, and where it was taken from.
struct PaymentBackup {
    SubscriberRecord record;
    RecordOrigin origin;
};

// The one record of the backup pair at path, checked whole before it is used: a
// file that is damaged, padded, of a foreign schema or another layout, a value
// that cannot be read, no record or more than one, are refused.
Result<PaymentBackup> readPaymentBackup(const QString &path);

// How many payments restoring backup over current takes out of the payment log;
// -1 when backup's log is not the beginning of current's (not its earlier state).
int paymentsUndone(const SubscriberRecord &current, const SubscriberRecord &backup);

// Asks, checks and restores the household db is on. Every refusal and failure is
// told to the operator; true when the record was put back.
bool undoPayment(RecordDb &db, const PaymentDesk &desk);

} // namespace vendrel
