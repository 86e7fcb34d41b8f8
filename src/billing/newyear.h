#pragma once
// The new-year rollover: the year's total paid and the installation fee of every
// record, the system record included, start again from 0. Nothing else changes.

#include "billing/journal.h"
#include "common/progress.h"
#include "common/result.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

#include <QString>

namespace vendrel {

inline const QString kNewYearQuestion =
    QStringLiteral("新年结转后,本年累计收回数归零初装费归零,其他记录不变.要结转吗?");
inline const QString kNewYearTitle = QStringLiteral("提醒询问：");
inline const QString kNewYearDone = QStringLiteral("新年结转完毕");
inline const QString kNewYearDeclined = QStringLiteral("没有结转");

// One record after the new-year rollover.
SubscriberRecord newYearChange(const SubscriberRecord &record);

// Applies the rule to every record in one transaction, with a journal entry for
// every household reset and one for the run: all records or none, and none when
// progress answers false.
Status runNewYearRollover(RecordDb &subscribers, const Actor &actor, const Progress &progress = {});

QString newYearFailedMessage(const Status &why);

} // namespace vendrel
