#pragma once
// The text of the detail box for one subscriber: eight blocks that line up with
// the caption labels beside the box, separated by three line breaks; and the same
// values with their captions for a printed page.

#include "common/result.h"

#include <QString>
#include <QStringList>
#include <array>

namespace vendrel {

class RecordDb;

constexpr int kDetailCaptionCount = 8;

// The caption labels beside the detail box, top to bottom.
QStringList detailCaptions();

// What the main window shows of one subscriber: the name (in the name list) and
// the values beside the captions, as texts.
struct SubscriberDetail {
    QString name;
    std::array<QString, kDetailCaptionCount> values;
};

// The current record of the subscriber database; a record that cannot be read
// gives the read error rather than blank values.
Result<SubscriberDetail> readDetail(const RecordDb &db);

QString detailText(const SubscriberDetail &detail);
Result<QString> detailText(const RecordDb &db);

// One line per value with its caption before it, the name first, for printing:
// bare values on paper say nothing.
QString detailPrintText(const SubscriberDetail &detail);

} // namespace vendrel
