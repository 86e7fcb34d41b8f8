/*
 * Brings the subscriber database into a state the program can work with: the pair is found or
 * created, opened, compared with the expected field list, and then brought up to date. Each step
 * needs the one before it, and the first failure ends the opening with a message for the operator.
 * The layout check comes before this code writes to an opened database, so a file with other
 * fields is refused before the upgrade, the system record or the index touch it.
 */
#include "storage/subscriberdb.h"

#include "storage/journal.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"

#include <QFileInfo>

namespace vendrel {

// The counts are compared first, so that the loop can use one k for both lists. Field numbers
// start at 1 and the expected list at 0: field 13 is compared with expected[12].
Status checkSubscriberLayout(const RecordDb &db)
{
    const FieldList &expected = subscriberFields();
    const auto differs = [&](const QString &what) {
        return Status::error(StatusCode::Damaged, QStringLiteral("%1 不是本系统的用户数据库（字段不符：%2）").arg(db.path(), what));
    };
    if (db.fieldCount() != expected.size())
        return differs(QStringLiteral("有%1个字段，应为%2个").arg(db.fieldCount()).arg(expected.size()));
    for (int k = 1; k <= expected.size(); ++k) {
        const FieldDef &want = expected[k - 1];
        const FieldDef &has = db.field(k);
        if (has.name != want.name || has.type != want.type || has.maxLength != want.maxLength)
            return differs(QStringLiteral("第%1个字段“%2”的名称、类型或长度与本系统的不同").arg(k).arg(has.name.left(20)));
    }
    return {};
}

Result<std::unique_ptr<RecordDb>> openSubscriberDatabase(const FileSystem &fs, const QString &mainPath,
                                                         const QDateTime &now, OpenCheck check)
{
    const QString mainName = QFileInfo(mainPath).fileName();
    if (!fs.exists(mainPath)) {
        const QString memoPath = RecordDb::memoPathFor(mainPath);
        if (fs.exists(memoPath)) {
            // Creating now would overwrite the memo file, the only part left of the data.
            return Status::error(StatusCode::NotFound,
                                 QStringLiteral("用户数据库的主文件 %1 不见了，只剩下备注文件 %2。"
                                                "为免覆盖原有资料，程序不新建数据库，现在结束。"
                                                "请从备份中恢复 %1 后再启动。\r\n")
                                         .arg(mainName, QFileInfo(memoPath).fileName())
                                     + kRestoreFromBackup);
        }
        if (!RecordDb::create(mainPath, subscriberFields(), now))
            return Status::error(StatusCode::Io, kCreateDatabaseFailed);
    }

    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(mainPath, ShareMode::Exclusive, check);
    if (!opened) {
        // Files in use are fine; anything else needs a backup.
        const QString advice = opened.code() == StatusCode::Locked ? QString() : QStringLiteral("\r\n") + kRestoreFromBackup;
        return Status::error(opened.code(),
                             QStringLiteral("用户数据库打不开（本程序可能已在运行，或文件已损坏），程序现在结束。\r\n%1")
                                     .arg(opened.message())
                                 + advice);
    }
    // The RecordDb belongs to opened; db is only a reference into it and ends with it on an early
    // return.
    RecordDb &db = **opened;
    if (Status layout = checkSubscriberLayout(db); !layout)
        return Status::error(layout.code(), layout.message() + QStringLiteral("，程序现在结束。\r\n") + kRestoreFromBackup);
    const auto cannotWrite = [](const Status &why) {
        return Status::error(why.code(), QStringLiteral("无法写入用户数据库，程序现在结束。\r\n%1").arg(why.message()));
    };
    // The upgrade receives the journal append as a callback, so it decides when in its work the
    // entry is written. The entry's text is made beforehand, with the record count from before the
    // system record is added.
    if (!db.hasCheckValues()) {
        // A pair from before household ids and check values gets both, with the entry that says so.
        JournalEntry entry;
        entry.time = now;
        entry.kind = JournalKind::FormatUpgrade;
        entry.detail = QStringLiteral("%1条记录加上了每户的识别号和校验值").arg(db.recordCount());
        if (Status upgraded = db.upgradeFormat([&] { return appendJournal(db, entry); }); !upgraded)
            return cannotWrite(upgraded);
    }
    // A pair created just above and an existing one without records both arrive here.
    if (db.recordCount() == 0) {
        if (Status added = db.add({{sub::Rollover, now}}); !added)
            return cannotWrite(added);
    }
    // Payments look a household up by name; the index is made once and kept in the file.
    if (Status indexed = db.indexField(sub::Name); !indexed)
        return cannotWrite(indexed);
    return opened;
}

} // namespace vendrel
