#include "billing/paymentbackup.h"

#include "platform/filesystem.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"

#include <QDir>
#include <algorithm>

namespace vendrel {

namespace {

const QString kBackupSuffix = QStringLiteral("xdgj.kvf");
// The scratch pair a first backup is written to before it takes its place; no
// backup name ends so, since every one ends in "xdgj.kvf".
const QString kScratchSuffix = QStringLiteral("xdgj.new.kvf");

// Letters with case are escaped too: Windows compares file names without case,
// so "Ab" and "ab" would otherwise share one backup (and "CON." would name the
// device CON). Names without such characters keep their plain file names.
bool mustEscape(QChar c, bool onlyDots)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|%");
    const bool hasCase = c.toUpper() != c || c.toLower() != c || c.toTitleCase() != c;
    return c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c) || hasCase
           || (onlyDots && c == QLatin1Char('.'));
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

// Replaces every record of the backup pair at path by records, stamped with the
// record they were taken from, in one transaction. Shared use is enough (only
// this program, which holds the subscriber database exclusively, writes there)
// and spares the exclusive lock's extra commit.
Status writeRecords(const QString &path, const std::vector<SubscriberRecord> &records, const RecordOrigin &origin)
{
    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(path, ShareMode::Shared);
    if (!opened)
        return opened.status();
    RecordDb &to = **opened;
    if (!hasSubscriberLayout(to))
        return Status::error(StatusCode::Damaged, QStringLiteral("%1 不是用户数据的备份").arg(path));
    RecordDb::Transaction transaction(to);
    if (!transaction.status())
        return transaction.status();
    for (to.first(); !to.atEnd();)
        if (Status s = to.removeCurrent(); !s)
            return s;
    for (const SubscriberRecord &r : records)
        if (Status s = to.add(subscriberValues(r)); !s)
            return s;
    if (Status s = to.setOrigin(origin); !s)
        return s;
    return transaction.commit();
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
    // The household being paid is the one db is on; with one record of that name
    // and number it can only be that one.
    const bool onPaid = std::find(positions->begin(), positions->end(), saved) != positions->end();
    if (!onPaid)
        db.go(positions->front());
    const RecordOrigin origin = db.currentOrigin();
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

    // A backup in place has its content replaced in one transaction. A first one, or
    // one that cannot be used, is written whole beside it and swapped into place: a
    // crash never leaves a backup that is empty or half made.
    const QString target = paymentBackupPath(backupDir, record.name);
    const Status inPlace = fs.exists(target) ? writeRecords(target, records, origin)
                                             : Status::error(StatusCode::NotFound, target);
    if (inPlace)
        return {};
    // A backup that is only out of reach now (a full disk, say) is kept as it is.
    if (inPlace.code() != StatusCode::NotFound && inPlace.code() != StatusCode::Damaged)
        return inPlace;
    const QString scratch = QDir(backupDir).filePath(escapedName(record.name) + kScratchSuffix);
    Status written = RecordDb::create(scratch, subscriberFields(), now);
    if (written)
        written = writeRecords(scratch, records, origin);
    if (!written) {
        RecordDb::removeFiles(scratch);
        return written;
    }
    // A backup that is damaged or half there is no backup: it goes, and the new one takes its place.
    if (!RecordDb::removeFiles(target))
        return Status::error(StatusCode::Io, QStringLiteral("无法替换 %1").arg(target));
    return replacePair(scratch, target);
}

} // namespace vendrel
