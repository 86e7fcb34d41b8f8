#include "billing/paymentbackup.h"

#include "platform/filesystem.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"

#include <QDir>

namespace vendrel {

namespace {

const QString kBackupSuffix = QStringLiteral("xdgj.kvf");
// The scratch pair a new backup is written to before it takes the old one's place;
// no backup name ends so, since every one ends in "xdgj.kvf".
const QString kScratchSuffix = QStringLiteral("xdgj.new.kvf");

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
    const QString target = paymentBackupPath(backupDir, record.name);
    const QString scratch = QDir(backupDir).filePath(escapedName(record.name) + kScratchSuffix);
    if (Status s = db.copyRecordsTo(scratch, now, *positions); !s) {
        RecordDb::removeFiles(scratch);
        return s;
    }
    return replacePair(scratch, target);
}

} // namespace vendrel
