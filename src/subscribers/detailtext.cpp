/*
 * Reads the current subscriber record into display texts and lays them out for the detail box or
 * for paper. Values and captions are matched by position alone, so the order in readDetail and the
 * order in detailCaptions must change together.
 */
#include "subscribers/detailtext.h"

#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"

namespace vendrel {

QStringList detailCaptions()
{
    return {QStringLiteral("单位地址"), QStringLiteral("电话号码"), QStringLiteral("用户编号"),
            QStringLiteral("付初装费"), QStringLiteral("初装日期"), QStringLiteral("费用缴至"),
            QStringLiteral("尚欠费用"), QStringLiteral("附加备注")};
}

Result<SubscriberDetail> readDetail(const RecordDb &db)
{
    // With fewer than eight initialisers the array would still compile and leave empty texts at
    // the end. A telephone stored as 0, which is what a blank box gives, shows as "0".
    SubscriberDetail detail{
        db.text(sub::Name),
        {db.text(sub::Address), QString::number(db.value(sub::Phone).toLongLong()), db.text(sub::UserNumber),
         moneyText(storedAmount(db, sub::InstallFee)), dateText(db.date(sub::InstallDate)),
         dateText(db.date(sub::PaidUntil)), moneyText(storedAmount(db, sub::Arrears)), db.text(sub::Remarks)}};
    // The field reads above return plain values, so a failure shows up here, after the last of
    // them.
    if (const Status &read = db.readStatus(); !read)
        return read;
    return detail;
}

QString detailText(const SubscriberDetail &detail)
{
    QStringList blocks(detail.values.begin(), detail.values.end());
    return QStringLiteral("\r\n") + blocks.join(QStringLiteral("\r\n\r\n\r\n"));
}

Result<QString> detailText(const RecordDb &db)
{
    const Result<SubscriberDetail> detail = readDetail(db);
    if (!detail)
        return detail.status();
    return detailText(*detail);
}

QString detailPrintText(const SubscriberDetail &detail)
{
    const QString separator = QStringLiteral("：");
    QStringList lines{QStringLiteral("用户名称") + separator + detail.name};
    const QStringList captions = detailCaptions();
    // The array length is fixed by the constant but the caption list is not: it must hold at least
    // that many entries.
    for (int i = 0; i < kDetailCaptionCount; ++i)
        lines << captions[i] + separator + detail.values[i];
    return lines.join(QStringLiteral("\r\n\r\n"));
}

} // namespace vendrel
