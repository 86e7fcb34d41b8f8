#include "subscribers/addresssort.h"

#include "storage/layouts.h"

#include <memory>

namespace vendrel {

Status writeSortedByAddress(RecordDb &db, const QString &scratchPath)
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
    return db.sortTo(scratchPath, db.created(), subscriberFieldName(sub::Address));
}

Status replaceBySortedCopy(RecordDb &db, const QString &scratchPath)
{
    Status status;
    {
        // Shared, so the live database can read it in the same commit that replaces its content.
        Result<std::unique_ptr<RecordDb>> sorted = RecordDb::open(scratchPath, ShareMode::Shared, OpenCheck::Header); // written just now
        if (!sorted)
            return sorted.status();
        if ((*sorted)->recordCount() != db.recordCount())
            return Status::error(StatusCode::Damaged, QStringLiteral("排序后的副本不完整"));
        status = db.replaceContentFrom(**sorted);
    }
    if (status)
        RecordDb::removeFiles(scratchPath); // scratch only: a leftover does no harm
    return status;
}

Status sortByAddress(RecordDb &db, const QString &scratchPath)
{
    // The main window selects its subscriber again by record number: keep that
    // number current, whether the sort succeeded or not.
    const int current = db.recNo();
    Status status = writeSortedByAddress(db, scratchPath);
    if (status)
        status = replaceBySortedCopy(db, scratchPath);
    db.go(current);
    return status;
}

} // namespace vendrel
