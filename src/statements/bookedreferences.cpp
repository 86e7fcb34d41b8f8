/*
 * Rebuilds the table of booked references from the journal's wording. referenceDetail writes the
 * method, the mark and the reference; of() cuts cash entries at that same mark, so the two must
 * change together.
 */
#include "statements/bookedreferences.h"

#include "storage/journal.h"

namespace vendrel {

namespace {

const QString kReferenceMark = QStringLiteral(" 交易单号 ");

} // namespace

QString referenceDetail(const QString &method, const QString &reference)
{
    return method + kReferenceMark + reference;
}

Result<BookedReferences> BookedReferences::of(const RecordDb &db)
{
    BookedReferences booked;
    for (const QString &role : {QStringLiteral("管理员"), QStringLiteral("操作员1"), QStringLiteral("操作员2")}) {
        const Result<std::vector<JournalEntry>> entries = journalOfRole(db, role, QDate(1900, 1, 1), QDate(2199, 12, 31));
        if (!entries)
            return entries.status();
        for (const JournalEntry &e : *entries) {
            // In "微信 交易单号 88" the mark starts at 2, leaving 微信 before it and 88 after; a mark at 0
            // would leave no method.
            const qsizetype mark = e.detail.indexOf(kReferenceMark);
            if (e.kind != JournalKind::Cash || mark <= 0)
                continue;
            booked.add(e.detail.left(mark), e.detail.mid(mark + kReferenceMark.size()), {e.household, e.name, e.time});
        }
    }
    return booked;
}

const Booking *BookedReferences::find(const QString &method, const QString &reference) const
{
    const auto it = m_bookings.constFind(key(method, reference));
    return it == m_bookings.cend() ? nullptr : &*it;
}

void BookedReferences::add(const QString &method, const QString &reference, Booking booking)
{
    // A second booking under the same key replaces the first.
    m_bookings.insert(key(method, reference), std::move(booking));
}

} // namespace vendrel
