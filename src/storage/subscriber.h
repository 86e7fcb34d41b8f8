#pragma once
// The subscriber record as a plain value: read from the current record of the
// subscriber database and written back as field values, so the billing rules can
// be pure functions over it.

#include "common/money.h"
#include "common/result.h"
#include "common/textconv.h"
#include "storage/recorddb.h"

#include <QDateTime>
#include <QString>

namespace vendrel {

// The fields of one subscriber household; dates never written are the empty
// date. The reserved fields jl and x are not here: they are carried by the file
// and never read or written.
struct SubscriberRecord {
    QString name;                          // 用户名称; empty only in the system record
    QString address;                       // 用户地址
    qint64 phone = 0;                      // 联系电话
    Money installFee;                      // 初装费用
    QDateTime installDate = emptyDate();   // 初装日期
    QDateTime paidUntil = emptyDate();     // 收视结止
    Money arrears;                         // 欠费金额
    QString remarks;                       // 备注
    QString userNumber;                    // 用户编号
    QString paymentLog;                    // 备2
    Money yearTotal;                       // 本年累交
    QDateTime rollover = emptyDate();      // 转; in the system record the system billing date
    QDateTime reminderDate = emptyDate();  // tx
    QString notebook;                      // bj
    QDateTime paymentDate = emptyDate();   // 交费日期
    QString handler;                       // 经办

    bool operator==(const SubscriberRecord &) const = default;
};

// Whether db has the subscriber field list (names and types, in order).
bool hasSubscriberLayout(const RecordDb &db);

// The current record of a subscriber database. No current record, another
// layout or a read error give an error, never a record of empty values.
Result<SubscriberRecord> readSubscriber(const RecordDb &db);

// The amount field k of db's current record, to the fen.
Money storedAmount(const RecordDb &db, int k);

// Every field of the record, for add or modify.
FieldValues subscriberValues(const SubscriberRecord &record);
// Only the fields in which after differs from before, for modify.
FieldValues changedSubscriberValues(const SubscriberRecord &before, const SubscriberRecord &after);

} // namespace vendrel
