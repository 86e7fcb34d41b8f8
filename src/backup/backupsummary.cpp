/*
 * Sums, identifies and hashes a subscriber pair, and keeps the result as key=value lines in a GBK
 * text file in the pair's folder. writeSummary takes the totals first, then both files' sizes and
 * times, then the hash, and writes them together. Two readers use the file differently:
 * currentSummary compares only sizes and times and returns the stored totals, while
 * checkAgainstSummary reads every byte again to compare the hash. Both get their keys from
 * readSummary, which treats a missing file and an unreadable one alike.
 */
#include "backup/backupsummary.h"

#include "common/gbk.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/recorddb.h"
#include "storage/subscriber.h"
#include "storage/subscriberdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>
#include <QtEndian>
#include <limits>
#include <sodium.h>

namespace vendrel {

namespace {

// The writer and both readers share these keys. Changing one makes summaries already on disk look
// as if that value were missing: currentSummary then returns nothing, and for kHash
// checkAgainstSummary has nothing to compare. The section name is written but not looked up.
const QString kSection = QStringLiteral("备份摘要");
const QString kHouseholds = QStringLiteral("户数");
const QString kArrears = QStringLiteral("欠费合计");
const QString kYearTotal = QStringLiteral("本年累交合计");
const QString kMainTime = QStringLiteral("时间");
const QString kMainSize = QStringLiteral("大小");
const QString kMemoTime = QStringLiteral("备注文件时间");
const QString kMemoSize = QStringLiteral("备注文件大小");
const QString kHash = QStringLiteral("校验值");

// Which bytes a summary was written for: both files' sizes and times. A copy,
// an edit or a truncation changes at least one of them.
struct PairIdentity {
    // identityOf and currentSummary fill these fields by position: sizes before times, main before
    // memo. All four have the same type, so a changed order would still compile and compare the
    // wrong values.
    qint64 mainSize = -1;
    qint64 memoSize = -1;
    qint64 mainTime = 0; // milliseconds since the epoch
    qint64 memoTime = 0;

    bool operator==(const PairIdentity &) const = default;
};

PairIdentity identityOf(const FileSystem &fs, const QString &mainPath)
{
    const QString memo = RecordDb::memoPathFor(mainPath);
    return {fs.size(mainPath), fs.size(memo), fs.modified(mainPath).toMSecsSinceEpoch(),
            fs.modified(memo).toMSecsSinceEpoch()};
}

// The milliseconds must survive the trip through text, because time() reads them back for an exact
// comparison. 1500 becomes 1970-01-01T00:00:01.500Z and reads back as 1500; without the fraction
// it would come back as 1000 and the pair would look changed.
QString timeText(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

// BLAKE2b over both files, each as its length (64 bits, little-endian) and its
// bytes, read a block at a time: a pair of hundreds of megabytes is never held.
Result<QByteArray> pairHash(const QString &mainPath)
{
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (const QString &path : {mainPath, RecordDb::memoPathFor(mainPath)}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Status::error(StatusCode::Io, QStringLiteral("无法读取 %1").arg(path));
        // The length in front of each file fixes where one ends and the next begins. Files holding
        // AB and C join to the same bytes as A and BC, but their lengths 2, 1 and 1, 2 give
        // different hashes. The fixed byte order keeps the hash the same on every machine.
        const quint64 size = qToLittleEndian(quint64(file.size()));
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(&size), sizeof size);
        qint64 got = 0;
        while ((got = file.read(block.data(), block.size())) > 0)
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(block.constData()), quint64(got));
        // read returns 0 at the end of the file and -1 on an error. Without this test a read that
        // broke off would be hashed as if the file were complete.
        if (got < 0)
            return Status::error(StatusCode::Io, QStringLiteral("无法读取 %1").arg(path));
    }
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash_final(&state, out, sizeof out);
    return QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex();
}

// The keys of the summary file; nothing when it is missing or cannot be read.
std::optional<QHash<QString, QString>> readSummary(const FileSystem &fs, const QString &mainPath)
{
    const QString path = summaryPathFor(mainPath);
    if (!fs.exists(path))
        return std::nullopt;
    bool ok = false;
    const QByteArray bytes = fs.readAll(path, &ok);
    if (!ok)
        return std::nullopt;
    QHash<QString, QString> keys;
    for (const QString &line : gbk::decode(bytes).split(QStringLiteral("\r\n"))) {
        // Only the first equals sign separates, so a value may contain more of them. The section
        // line and the empty piece after the last line break have none and are skipped, as is a
        // line with an empty key. Of two lines with the same key the later one counts.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

// A missing key yields an empty string, which does not convert, so missing and malformed values
// both come back as nothing. Negative numbers pass; the caller sets the range.
std::optional<qint64> number(const QHash<QString, QString> &keys, const QString &key)
{
    bool ok = false;
    const qint64 value = keys.value(key).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> time(const QHash<QString, QString> &keys, const QString &key)
{
    const QDateTime at = QDateTime::fromString(keys.value(key), Qt::ISODateWithMs);
    return at.isValid() ? std::optional<qint64>(at.toMSecsSinceEpoch()) : std::nullopt;
}

} // namespace

Result<PairTotals> pairTotals(const RecordDb &db)
{
    // The sums come back in the order of the fields asked for: fen[0] is the arrears and fen[1]
    // the year's total. Change the list and the indexes below together.
    const Result<RecordDb::AmountTotals> sums = db.amountTotals(sub::Name, {sub::Arrears, sub::YearTotal});
    if (!sums)
        return sums.status();
    return PairTotals{sums->records, Money::fromFen(sums->fen[0]), Money::fromFen(sums->fen[1])};
}

Result<PairTotals> examinePair(const QString &mainPath, OpenCheck check)
{
    if (Status whole = RecordDb::checkIncoming(mainPath); !whole)
        return whole;
    Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(mainPath, ShareMode::Shared, check);
    if (!opened)
        return opened.status();
    return examineOpenPair(**opened);
}

Result<PairTotals> examineOpenPair(RecordDb &db)
{
    if (Status layout = checkSubscriberLayout(db); !layout)
        return layout;
    // The system record is the first record and is known by its empty name. An empty database
    // fails at go(1). The layout is checked before this, so that sub::Name is read from a file
    // known to have that field.
    if (!db.go(1) || !db.text(sub::Name).isEmpty())
        return Status::error(StatusCode::Damaged, QStringLiteral("没有系统记录"));
    return pairTotals(db);
}

QString summaryPathFor(const QString &mainPath)
{
    // The name depends on the folder alone, not on the pair's file name, so a folder has room for
    // one summary, and a second pair there would share it.
    return QFileInfo(mainPath).dir().filePath(files::kBackupSummary);
}

Status removeSummary(FileSystem &fs, const QString &mainPath)
{
    const QString path = summaryPathFor(mainPath);
    if (!fs.remove(path))
        return Status::error(StatusCode::Io, QStringLiteral("无法删除原有的备份摘要 %1").arg(path));
    return {};
}

Status writeSummary(FileSystem &fs, const QString &mainPath, const std::optional<PairTotals> &known)
{
    // Opened and closed before the files are measured.
    const Result<PairTotals> totals = known ? Result<PairTotals>(*known) : examinePair(mainPath, OpenCheck::Header);
    if (!totals)
        return totals.status();
    // Sizes and times are taken before the hashing, which can be long. If a file's size or time
    // changes meanwhile, the recorded identity is already out of date and currentSummary turns the
    // summary down.
    const PairIdentity identity = identityOf(fs, mainPath);
    const Result<QByteArray> hash = pairHash(mainPath);
    if (!hash)
        return hash.status();
    // Amounts are stored as whole fen, so 12.50 yuan is written as 1250 and number() can read it
    // back without rounding.
    const QList<std::pair<QString, QString>> keys{
        {kHouseholds, QString::number(totals->households)},
        {kArrears, QString::number(totals->arrears.fen())},
        {kYearTotal, QString::number(totals->yearTotal.fen())},
        {kMainTime, timeText(identity.mainTime)},
        {kMainSize, QString::number(identity.mainSize)},
        {kMemoTime, timeText(identity.memoTime)},
        {kMemoSize, QString::number(identity.memoSize)},
        {kHash, QString::fromLatin1(*hash)},
    };
    QString text = QLatin1Char('[') + kSection + QStringLiteral("]\r\n");
    for (const auto &[key, value] : keys)
        text += key + QLatin1Char('=') + value + QStringLiteral("\r\n");
    const QString path = summaryPathFor(mainPath);
    // writeAll replaces the file in one step: a crash leaves no summary or a whole one.
    if (!fs.writeAll(path, gbk::encodeLossy(text)))
        return Status::error(StatusCode::Io, QStringLiteral("无法写入备份摘要 %1").arg(path));
    return {};
}

void summarizeBackup(FileSystem &fs, const QString &mainPath, const std::optional<PairTotals> &totals)
{
    // writeSummary can fail before it touches the summary file, so one from an earlier pair could
    // still be lying there; it is removed here. The caller is not told, and its backup stands
    // either way.
    if (!writeSummary(fs, mainPath, totals))
        fs.remove(summaryPathFor(mainPath));
}

std::optional<PairTotals> currentSummary(const FileSystem &fs, const QString &mainPath)
{
    const std::optional<QHash<QString, QString>> keys = readSummary(fs, mainPath);
    if (!keys)
        return std::nullopt;
    const std::optional<qint64> households = number(*keys, kHouseholds);
    const std::optional<qint64> arrears = number(*keys, kArrears);
    const std::optional<qint64> yearTotal = number(*keys, kYearTotal);
    const std::optional<qint64> mainSize = number(*keys, kMainSize);
    const std::optional<qint64> memoSize = number(*keys, kMemoSize);
    const std::optional<qint64> mainTime = time(*keys, kMainTime);
    const std::optional<qint64> memoTime = time(*keys, kMemoTime);
    // The household count ends up in an int, so a value such as 3000000000, which number()
    // accepts, is refused here instead of being cut down. The hash must be present but is not
    // compared, which would mean reading both files.
    if (!households || *households < 0 || *households > std::numeric_limits<int>::max() || !arrears || !yearTotal
        || !mainSize || !memoSize || !mainTime || !memoTime || keys->value(kHash).isEmpty())
        return std::nullopt;
    if (identityOf(fs, mainPath) != PairIdentity{*mainSize, *memoSize, *mainTime, *memoTime})
        return std::nullopt;
    return PairTotals{int(*households), Money::fromFen(*arrears), Money::fromFen(*yearTotal)};
}

Status checkAgainstSummary(const FileSystem &fs, const QString &mainPath, const QString &place)
{
    const std::optional<QHash<QString, QString>> keys = readSummary(fs, mainPath);
    if (!keys || keys->value(kHash).isEmpty())
        return {};
    const Result<QByteArray> hash = pairHash(mainPath);
    if (!hash)
        return Status::error(hash.code(), QStringLiteral("“%1”中的备份无法读取：%2").arg(place, hash.message()));
    // Both sides are compared as the lower-case hex text that pairHash produces, so the stored
    // value must match it character for character.
    if (*hash != keys->value(kHash).toLatin1())
        return Status::error(StatusCode::Damaged,
                             QStringLiteral("“%1”中的备份在备份之后被改动过（与备份时记下的校验值不符），不能恢复")
                                 .arg(place));
    return {};
}

} // namespace vendrel
