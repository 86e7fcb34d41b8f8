/*
 * Picks one search text from the criteria and copies the subscriber records containing it into a
 * new list database.
 */
#include "subscribers/search.h"

#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"

namespace vendrel {

QStringList searchListFields()
{
    QStringList names;
    // This order becomes the column order of the list; it differs from the order of the fields in
    // the subscriber database.
    for (int k : {sub::UserNumber, sub::Name, sub::Phone, sub::Arrears, sub::PaidUntil, sub::Address,
                  sub::InstallDate, sub::InstallFee, sub::Remarks})
        names << subscriberFieldName(k);
    return names;
}

Status writeSearchList(RecordDb &subscribers, const QString &listPath, const QDateTime &created,
                       const SearchCriteria &criteria)
{
    int field = 0;
    QString needle;
    // Later texts overwrite earlier ones: with name "A" and remarks "B" the remarks are searched
    // for "B" and the name is ignored. Blanks are not trimmed, so a single space counts as a
    // search text.
    for (const auto &[k, text] : {std::pair{int(sub::Name), criteria.name}, std::pair{int(sub::Address), criteria.address},
                                  std::pair{int(sub::Remarks), criteria.remarks}}) {
        if (!text.isEmpty()) {
            field = k;
            needle = text;
        }
    }
    // Field numbers start at 1, so 0 still means that no criterion was filled.
    if (field == 0)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("没有查找内容"));
    const RecordCondition matches = [&](const RecordDb &db) { return containsTextNoCase(db.text(field), needle); };
    return subscribers.copyTo(listPath, created, matches, searchListFields());
}

} // namespace vendrel
