#include "billing/paymentbackup.h"

#include "platform/filesystem.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"

#include <QDir>

namespace vendrel {

namespace {

const QString kBackupSuffix = QStringLiteral("xdgj.kvf");

bool mustEscape(QChar c, bool onlyDots)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|%");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c) || (onlyDots && c == QLatin1Char('.'));
}

QString escapedName(const QString &name)
{
    const bool onlyDots = !name.isEmpty() && name.count(QLatin1Char('.')) == name.size();
    QString escaped;
    for (QChar c : name) {
        if (mustEscape(c, onlyDots))
            escaped += QStringLiteral("%%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            escaped += c;
    }
    return escaped;
}

// The backup pair at path, open for writing. A pair that is missing, cannot be
// opened or holds another layout is made anew: it is about to be replaced anyway.
// Shared use is enough (only this program, which holds the subscriber database
// exclusively, writes there) and spares the exclusive lock's extra commit.
Result<std::unique_ptr<RecordDb>> openBackup(const QString &path, const QDateTime &now)
{
    {
        Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(path, ShareMode::Shared);
        if (opened && hasSubscriberLayout(**opened))
            return opened;
    } // closed before its files are made anew
    if (Status s = RecordDb::create(path, subscriberFields(), now); !s)
        return s;
    return RecordDb::open(path, ShareMode::Shared);
}

} // namespace

QString paymentBackupFileName(const QString &name)
{
    return escapedName(name) + kBackupSuffix;
}

QString paymentBackupPath(const QString &backupDir, const QString &name)
{
    return QDir(backupDir).filePath(paymentBackupFileName(name));
}

Status savePaymentBackup(FileSystem &fs, const QString &backupDir, RecordDb &db, const SubscriberRecord &record,
                         const QDateTime &now)
{
    if (!fs.makeDir(backupDir))
        return Status::error(StatusCode::Io, QStringLiteral("无法建立文件夹 %1").arg(backupDir));
    // Only a matter of looks: a folder that stays visible holds its backups all the same.
    fs.setHidden(backupDir, true);

    Result<std::vector<int>> positions = db.findEqual({{sub::Name, record.name}, {sub::UserNumber, record.userNumber}});
    if (!positions)
        return positions.status();
    if (positions->empty())
        return Status::error(StatusCode::NotFound, QStringLiteral("用户数据库中找不到用户 %1").arg(record.name));
    std::vector<SubscriberRecord> records;
    const int saved = db.recNo();
    for (int pos : *positions) {
        db.go(pos);
        Result<SubscriberRecord> r = readSubscriber(db);
        if (!r) {
            db.go(saved);
            return r.status();
        }
        records.push_back(std::move(*r));
    }
    db.go(saved);

    // The content is replaced in one transaction: a crash leaves the old backup or the new.
    Result<std::unique_ptr<RecordDb>> backup = openBackup(paymentBackupPath(backupDir, record.name), now);
    if (!backup)
        return backup.status();
    RecordDb &to = **backup;
    RecordDb::Transaction transaction(to);
    if (!transaction.status())
        return transaction.status();
    for (to.first(); !to.atEnd();)
        if (Status s = to.removeCurrent(); !s)
            return s;
    for (const SubscriberRecord &r : records)
        if (Status s = to.add(subscriberValues(r)); !s)
            return s;
    return transaction.commit();
}

} // namespace vendrel
