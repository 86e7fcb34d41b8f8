#include "subscribers/addresssort.h"

#include "storage/layouts.h"

#include <memory>

namespace vendrel {

Status writeSortedByAddress(RecordDb &db, const QString &scratchPath, const Progress &progress)
{
    // The empty address sorts first and the sort is stable, so a system record
    // (empty name, empty address) stays record 1. Refuse rather than move it.
    const int saved = db.recNo();
    db.first();
    const bool systemRecordMoves = !db.atEnd() && db.text(sub::Name).isEmpty() && !db.text(sub::Address).isEmpty();
    db.go(saved);
    if (const Status &read = db.readStatus(); !read)
        return read;
    if (systemRecordMoves)
        return Status::error(StatusCode::RefusedInput, QStringLiteral("第1条记录(系统记录)的地址不是空的，无法排序"));
    const Status written = db.writeSortedTwin(scratchPath, subscriberFieldName(sub::Address), progress);
    if (!written)
        (void)RecordDb::removeFiles(scratchPath); // a leftover would only be overwritten by the next sort
    return written;
}

Status replaceBySortedCopy(Office &office, const QString &scratchPath, const Actor &actor,
                           const Office::SubscriberOpener &open, Status &reopened)
{
    reopened = Status::ok();
    RecordDb &db = office.subscribers();
    {
        Result<std::unique_ptr<RecordDb>> sorted = RecordDb::open(scratchPath, ShareMode::Shared, OpenCheck::Header); // written just now
        if (!sorted)
            return sorted.status();
        // Made from the database as it is: one change on from it, with as many records.
        const qint64 changes = db.changeCounter();
        if ((*sorted)->recordCount() != db.recordCount() || changes < 0 || (*sorted)->changeCounter() != changes + 1)
            return Status::error(StatusCode::Damaged, QStringLiteral("排序后的副本不完整"));
        if (Status noted = recordAction(**sorted, JournalKind::SortByAddress, actor,
                                        QStringLiteral("%1条记录按地址重新排列").arg(db.recordCount()));
            !noted)
            return noted;
    }
    Status swapped;
    reopened = office.withSubscribersClosed(
        [&](const QString &mainPath) { swapped = replacePair(scratchPath, mainPath, OpenCheck::Header); }, open);
    return swapped;
}

Status sortByAddress(Office &office, const QString &scratchPath, const Actor &actor,
                     const Office::SubscriberOpener &open, Status &reopened, const Progress &progress)
{
    reopened = Status::ok();
    Status status = writeSortedByAddress(office.subscribers(), scratchPath, progress);
    if (status)
        status = replaceBySortedCopy(office, scratchPath, actor, open, reopened);
    // A copy the swap refused is overwritten by the next sort; the swap moves it away.
    return status;
}

} // namespace vendrel
