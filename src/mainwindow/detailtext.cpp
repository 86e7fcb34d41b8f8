/*
 * Lays out the record db stands on as one text, its values in a fixed order without labels; an
 * empty one keeps its place.
 */
#include "mainwindow/detailtext.h"

#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"

namespace vendrel {

QString detailText(const RecordDb &db)
{
    const QString gap = QStringLiteral("\r\n\r\n\r\n");
    // The phone is read as 64 bits, since eleven digits overflow an int.
    return QStringLiteral("\r\n") + db.text(sub::Address) + gap
           + QString::number(db.value(sub::Phone).toLongLong()) + gap
           + db.text(sub::UserNumber) + gap
           + numberText(db.number(sub::InstallFee)) + gap
           + dateText(db.date(sub::InstallDate)) + gap
           + dateText(db.date(sub::PaidUntil)) + gap
           + numberText(db.number(sub::Arrears)) + gap
           + db.text(sub::Remarks);
}

} // namespace vendrel
