/*
 * Makes sure the database file exists, opens it exclusively, compares its fields with the expected
 * layout and gives an empty database its first record. A failed step returns at once with a
 * message, so the caller gets a database only when all steps succeeded. The layout check has to
 * come before the add, or a record could be written into some other program's file.
 */
#include "mainwindow/subscriberdb.h"

#include "storage/layouts.h"

#include <QFileInfo>

namespace vendrel {

namespace {

bool hasSubscriberLayout(const RecordDb &db)
{
    const FieldList &expected = subscriberFields();
    if (db.fieldCount() != expected.size())
        return false;
    // The database numbers its fields from 1 and the list from 0, hence k and k - 1. Order counts:
    // the same fields in another sequence are refused.
    for (int k = 1; k <= expected.size(); ++k) {
        const FieldDef &want = expected[k - 1];
        if (db.field(k).name != want.name || db.field(k).type != want.type)
            return false;
    }
    return true;
}

} // namespace

Result<std::unique_ptr<RecordDb>> openSubscriberDatabase(const FileSystem &fs, const QString &mainPath,
                                                         const QDateTime &now)
{
    const QString mainName = QFileInfo(mainPath).fileName();
    if (!fs.exists(mainPath)) {
        const QString memoPath = RecordDb::memoPathFor(mainPath);
        if (fs.exists(memoPath)) {
            // Creating now would overwrite the memo file, the only part left of the data.
            return Status::error(QStringLiteral("用户数据库的主文件 %1 不见了，只剩下备注文件 %2。"
                                                "为免覆盖原有资料，程序不新建数据库，现在结束。"
                                                "请从备份中恢复 %1 后再启动。")
                                     .arg(mainName, QFileInfo(memoPath).fileName()));
        }
        if (!RecordDb::create(mainPath, subscriberFields(), now))
            return Status::error(kCreateDatabaseFailed);
    }

    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(mainPath, ShareMode::Exclusive);
    if (!opened) {
        return Status::error(QStringLiteral("用户数据库打不开（本程序可能已在运行，或文件已损坏），程序现在结束。\r\n%1")
                                 .arg(opened.message()));
    }
    RecordDb &db = **opened;
    if (!hasSubscriberLayout(db))
        return Status::error(QStringLiteral("%1 不是本系统的用户数据库（字段不符），程序现在结束。").arg(mainName));
    // Tests the count, not whether the file was just created, so a database left without records
    // by an interrupted earlier start gets its system record too.
    if (db.recordCount() == 0) {
        if (Status added = db.add({{sub::Rollover, now}}); !added)
            return Status::error(QStringLiteral("无法写入用户数据库，程序现在结束。\r\n%1").arg(added.message()));
    }
    return opened;
}

} // namespace vendrel
