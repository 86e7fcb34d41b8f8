/*
 * Copies a database's current record into a SubscriberRecord and turns such a record back into
 * field values. forEachField() pairs field numbers with members, and the member's type picks the
 * readInto() or stored() overload that converts it. Because the pairs come in a fixed order, two
 * value lists can be compared position by position.
 */
#include "storage/subscriber.h"

#include "storage/layouts.h"

namespace vendrel {

namespace {

// Each member with its field number, so reading, writing and comparing share one list.
template <typename Visit>
void forEachField(SubscriberRecord &r, Visit visit)
{
    // A member left out of this list would be neither read nor written, and a change to it would
    // go unnoticed.
    visit(sub::Name, r.name);
    visit(sub::Address, r.address);
    visit(sub::Phone, r.phone);
    visit(sub::InstallFee, r.installFee);
    visit(sub::InstallDate, r.installDate);
    visit(sub::PaidUntil, r.paidUntil);
    visit(sub::Arrears, r.arrears);
    visit(sub::Remarks, r.remarks);
    visit(sub::UserNumber, r.userNumber);
    visit(sub::PaymentLog, r.paymentLog);
    visit(sub::YearTotal, r.yearTotal);
    visit(sub::Rollover, r.rollover);
    visit(sub::ReminderDate, r.reminderDate);
    visit(sub::Notebook, r.notebook);
    visit(sub::PaymentDate, r.paymentDate);
    visit(sub::Handler, r.handler);
}

void readInto(const RecordDb &db, int k, QString &out) { out = db.text(k); }
void readInto(const RecordDb &db, int k, qint64 &out) { out = db.value(k).toLongLong(); }
void readInto(const RecordDb &db, int k, Money &out) { out = storedAmount(db, k); }
void readInto(const RecordDb &db, int k, QDateTime &out) { out = db.date(k); }

QVariant stored(const QString &v) { return v; }
QVariant stored(qint64 v) { return qlonglong(v); }
QVariant stored(Money v) { return v.stored(); }
QVariant stored(const QDateTime &v) { return v; }

} // namespace

Money storedAmount(const RecordDb &db, int k)
{
    // The column holds a float, so 12.34 comes back as about 12.3400002; fromStored() rounds it to
    // 1234 fen.
    return Money::fromStored(db.number(k));
}

bool hasSubscriberLayout(const RecordDb &db)
{
    const FieldList &expected = subscriberFields();
    if (db.fieldCount() != expected.size())
        return false;
    for (int k = 1; k <= expected.size(); ++k) {
        const FieldDef &want = expected[k - 1];
        // Text lengths are not compared, so a file that differs only in them still matches.
        if (db.field(k).name != want.name || db.field(k).type != want.type)
            return false;
    }
    return true;
}

Result<SubscriberRecord> readSubscriber(const RecordDb &db)
{
    // Fields are read by fixed number, which means nothing in another layout, so this check comes
    // first.
    if (!hasSubscriberLayout(db))
        return Status::error(StatusCode::Damaged, QStringLiteral("%1 不是本系统的用户数据库").arg(db.path()));
    if (db.atEnd())
        return Status::error(StatusCode::NotFound, QStringLiteral("没有当前记录"));
    SubscriberRecord record;
    forEachField(record, [&](int k, auto &member) { readInto(db, k, member); });
    // readInto() reports no failure itself; without this check, defaults from a failed read would
    // pass as real data.
    if (Status s = db.readStatus(); !s)
        return s;
    return record;
}

FieldValues subscriberValues(const SubscriberRecord &record)
{
    FieldValues values;
    // forEachField() needs a modifiable record, hence the copy.
    SubscriberRecord copy = record;
    forEachField(copy, [&](int k, const auto &member) { values.emplace_back(k, stored(member)); });
    return values;
}

FieldValues changedSubscriberValues(const SubscriberRecord &before, const SubscriberRecord &after)
{
    const FieldValues old = subscriberValues(before);
    FieldValues values = subscriberValues(after);
    FieldValues changed;
    // If only the arrears differ, the result is one pair; equal records give an empty list, for
    // which modify() writes nothing. Leaving out an unchanged memo field also spares replacing its
    // text.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].second != old[i].second)
            changed.push_back(values[i]);
    return changed;
}

} // namespace vendrel
