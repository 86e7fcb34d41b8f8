// The record database: creating and opening a pair, the cursor and reading.
// Writing lives in recordwrite.cpp, copies and sorts in recordcopy.cpp, the
// crash-safe swap of whole pairs in pairswap.cpp.
#include "storage/recorddb.h"

#include "common/gbk.h"
#include "common/money.h"
#include "common/textconv.h"
#include "storage/backgroundproof.h"
#include "storage/idset.h"
#include "storage/journal.h"
#include "storage/layouts.h"
#include "storage/recordsql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace vendrel {

namespace {

const char *const kMainFormat = "vendrel-kvf-1";
const char *const kMemoFormat = "vendrel-edt-1";
// Rows read per query while moving through the records in order: a scan costs one query per block.
constexpr int kCacheBlock = 512;
// Records one reader of a whole-file check proves, at the least: fewer are not
// worth a connection of their own.
constexpr size_t kRecordsPerProof = 32768;
// Decoded dates (and their texts) kept per handle. Once full, the ones kept are
// those met first, which in a file are the common ones; a rare date is decoded
// each time instead of pushing them out.
constexpr size_t kMostDates = 16384;

// The schema of a pair, as SQLite keeps it: create() makes exactly this and the
// schema check lets nothing else in. Plain texts, not objects: a pair may be
// opened while static objects are still being made.
const char *const kMetaTable = "CREATE TABLE meta(key TEXT PRIMARY KEY, value)";
const char *const kMetaKeyIndex = "sqlite_autoindex_meta_1"; // SQLite's own, for the primary key
const char *const kFieldsTable =
    "CREATE TABLE fields(no INTEGER PRIMARY KEY, name BLOB NOT NULL, type INTEGER NOT NULL, maxlen INTEGER NOT NULL)";
// Pairs written before check values lack the columns that hold them (and the
// household ids): such a pair is read as it is, and upgradeFormat() adds them.
const char *const kMemoTable = "CREATE TABLE memo(id INTEGER PRIMARY KEY, text BLOB NOT NULL, chk BLOB)";
const char *const kUncheckedMemoTable = "CREATE TABLE memo(id INTEGER PRIMARY KEY, text BLOB NOT NULL)";
const char *const kCheckedColumns = ", hid INTEGER, chk BLOB";

QByteArray recordsTable(int columns, bool checked)
{
    QByteArray sql = "CREATE TABLE records(id INTEGER PRIMARY KEY";
    for (int k = 1; k <= columns; ++k)
        sql += ", " + stored::column(k);
    return sql + (checked ? kCheckedColumns : "") + ")";
}

// The table of an index the program makes beside the records; a field index otherwise.
QByteArray sideIndexTable(const QByteArray &name)
{
    for (const auto *schema : {&journalSchema(), &feeSchema(), &payMethodSchema()})
        for (const SideSchemaItem &side : *schema)
            if (name == side.name)
                return side.table;
    return "records";
}

// How the schema names a kind of item to the operator.
QString itemKind(const QByteArray &type)
{
    if (type == "table")
        return QStringLiteral("表");
    if (type == "index")
        return QStringLiteral("索引");
    if (type == "view")
        return QStringLiteral("视图");
    if (type == "trigger")
        return QStringLiteral("触发器");
    return QString::fromUtf8(type);
}

QByteArray newPairId()
{
    QByteArray id(16, '\0');
    QRandomGenerator::system()->generate(id.begin(), id.end());
    return id.toHex();
}

QString sqliteMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("无法打开文件");
}

// Writes one new file of a pair in a single commit.
Status createFile(const QString &path, const QList<QByteArray> &statements)
{
    sqlite3 *db = nullptr;
    Status status;
    if (stored::openFile(path, true, &db) != SQLITE_OK) {
        status = Status::error(StatusCode::Io, QStringLiteral("无法创建文件 %1: %2").arg(path, sqliteMessage(db)));
    } else {
        QByteArray script = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN;";
        for (const QByteArray &sql : statements)
            script += sql + ";";
        script += "COMMIT;";
        char *err = nullptr;
        if (sqlite3_exec(db, script.constData(), nullptr, nullptr, &err) != SQLITE_OK)
            status = Status::error(StatusCode::Io, QStringLiteral("无法创建文件 %1: %2").arg(path, QString::fromUtf8(err ? err : "")));
        sqlite3_free(err);
    }
    sqlite3_close(db);
    return status;
}

// The files of every pair open in this process, by canonical path: a copy must
// never be written over one of them.
class OpenFiles {
public:
    static OpenFiles &instance()
    {
        static OpenFiles files;
        return files;
    }
    QStringList add(const QStringList &paths)
    {
        QStringList added;
        const QMutexLocker lock(&m_mutex);
        for (const QString &path : paths) {
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (!canonical.isEmpty()) {
                m_paths.insert(canonical);
                added << canonical;
            }
        }
        return added;
    }
    void remove(const QStringList &canonicalPaths)
    {
        const QMutexLocker lock(&m_mutex);
        for (const QString &path : canonicalPaths)
            if (auto it = m_paths.find(path); it != m_paths.end())
                m_paths.erase(it);
    }
    bool contains(const QString &path)
    {
        const QString canonical = QFileInfo(path).canonicalFilePath(); // empty when there is no such file
        const QMutexLocker lock(&m_mutex);
        return !canonical.isEmpty() && m_paths.count(canonical) > 0;
    }

private:
    QMutex m_mutex;
    std::multiset<QString> m_paths; // a pair open twice (shared) is in it twice
};

// A file carrying the read-only mark (or one this process may not write). The
// mark counts even for a user allowed to write anything.
bool isReadOnly(const QFileInfo &info)
{
    const auto writable = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & writable);
}

// Why there is no data file at path, as the operator is told it (name: how the
// file is called); none when a file is there. A folder, a device or a pipe is
// something, only not a data file, and is named as what it is.
std::optional<Status> noDataFile(const QFileInfo &info, const QString &name)
{
    const QString path = info.filePath();
    if (info.isFile())
        return std::nullopt;
    if (!info.exists())
        return Status::error(StatusCode::NotFound, QStringLiteral("%1不存在: %2").arg(name, path));
    const QString what = info.isDir() ? QStringLiteral("一个文件夹") : QStringLiteral("设备、管道之类的特殊文件");
    return Status::error(StatusCode::Damaged, QStringLiteral("%1 是%2，不是数据文件").arg(path, what));
}

// Whether one file of a pair loads as an SQLite database on its own. Read-only:
// it only tells which file of a pair that failed to open is the damaged one.
bool loadsAlone(const QString &path)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(stored::readOnlyUri(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
              == SQLITE_OK;
    if (ok)
        stored::defend(db);
    ok = ok && sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// What the first 100 bytes of an SQLite file say about it.
struct FileHeader {
    qint64 size = 0;      // of the file
    qint64 pageSize = 0;  // 0: not an SQLite file
    qint64 pageCount = 0; // 0 when the header does not vouch for it
    qint64 freePages = 0;
};

// False (and why) for a file that cannot be read or is no SQLite file.
bool readHeader(const QString &path, FileHeader *out, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("无法读取");
        return false;
    }
    const QByteArray header = file.read(100);
    out->size = file.size();
    const int code = header.size() == 100 ? (uchar(header[16]) << 8) | uchar(header[17]) : 0;
    out->pageSize = code == 1 ? 65536 : code;
    if (!header.startsWith(QByteArray("SQLite format 3", 16)) || out->pageSize < 512
        || (out->pageSize & (out->pageSize - 1)) != 0) {
        *why = out->size == 0 ? QStringLiteral("文件是空的") : QStringLiteral("文件已损坏或不是本系统的数据库");
        return false;
    }
    // The page count in the header counts only when SQLite marked it current (the
    // version-valid-for number equals the change counter).
    const auto number = [&](int at) { return qFromBigEndian<quint32>(header.constData() + at); };
    out->pageCount = number(92) == number(24) ? number(28) : 0;
    out->freePages = number(36);
    return true;
}

// An SQLite file starts with this text and its page size, and is whole pages long:
// as many as its header says, no fewer (cut short) and no more (something added
// after the database, which SQLite would carry along unread). False also for a
// file that cannot be read.
bool looksWhole(const QString &path, QString *why)
{
    FileHeader header;
    if (!readHeader(path, &header, why))
        return false;
    if (header.size % header.pageSize != 0 || header.pageCount * header.pageSize > header.size) {
        *why = QStringLiteral("文件不完整（已被截短）");
        return false;
    }
    if (header.pageCount > 0 && header.pageCount * header.pageSize < header.size) {
        *why = QStringLiteral("文件末尾多出了 %1 字节不属于数据库的内容，不是本系统写出的文件")
                   .arg(header.size - header.pageCount * header.pageSize);
        return false;
    }
    return true;
}

// What a stored value (not null) of SQLite type sqlType is for a field of this
// type: of the form written for it, and then inside the bounds of real data or
// not; integer and real hold the value where it is one.
enum class StoredForm { Fits, WrongForm, OutOfBounds };

StoredForm storedForm(FieldType type, int sqlType, qint64 integer, double real)
{
    const auto formed = [](bool ok) { return ok ? StoredForm::Fits : StoredForm::WrongForm; };
    const auto bounded = [](bool plausible) { return plausible ? StoredForm::Fits : StoredForm::OutOfBounds; };
    switch (type) {
    case FieldType::Int32:
        return formed(sqlType == SQLITE_INTEGER && integer >= std::numeric_limits<qint32>::min()
                      && integer <= std::numeric_limits<qint32>::max());
    case FieldType::Int64:
    case FieldType::Memo: // the id of its text in the memo file
        return formed(sqlType == SQLITE_INTEGER);
    case FieldType::DateTime:
        if (sqlType != SQLITE_INTEGER)
            return StoredForm::WrongForm;
        return bounded(stored::plausibleDate(integer));
    case FieldType::Float:
        if (sqlType != SQLITE_INTEGER && sqlType != SQLITE_FLOAT)
            return StoredForm::WrongForm;
        return bounded(stored::plausibleAmount(sqlType == SQLITE_INTEGER ? double(integer) : real));
    case FieldType::Text:
    case FieldType::Bytes:
        return formed(sqlType == SQLITE_BLOB || sqlType == SQLITE_TEXT);
    }
    return StoredForm::WrongForm;
}

bool storedFits(FieldType type, int sqlType, qint64 integer, double real)
{
    return storedForm(type, sqlType, integer, real) == StoredForm::Fits;
}

// The same for a value as stored::read() gives it.
StoredForm storedForm(FieldType type, const QVariant &raw)
{
    switch (raw.typeId()) {
    case QMetaType::LongLong:
        return storedForm(type, SQLITE_INTEGER, raw.toLongLong(), 0);
    case QMetaType::Double:
        return storedForm(type, SQLITE_FLOAT, 0, raw.toDouble());
    default:
        return storedForm(type, SQLITE_BLOB, 0, 0);
    }
}

QString typeWord(FieldType type)
{
    switch (type) {
    case FieldType::Int32:
    case FieldType::Int64:
        return QStringLiteral("整数");
    case FieldType::Float:
        return QStringLiteral("数值");
    case FieldType::DateTime:
        return QStringLiteral("日期");
    case FieldType::Text:
        return QStringLiteral("文字");
    case FieldType::Bytes:
        return QStringLiteral("字节串");
    case FieldType::Memo:
        return QStringLiteral("备注");
    }
    return {};
}

// What is wrong with a stored value that is not what its field holds, after the
// field's name in a read error.
QString misfitText(FieldType type, StoredForm form, const QVariant &raw)
{
    if (form == StoredForm::WrongForm)
        return QStringLiteral("中存放的不是%1").arg(typeWord(type));
    if (type == FieldType::DateTime) {
        const QDateTime date = stored::decodeDate(raw.toLongLong());
        if (!date.isValid())
            return QStringLiteral("中存放的不是真实的日期");
        return QStringLiteral("是%1，不在1900年至2199年之间，不是真实的日期").arg(dateText(date));
    }
    return QStringLiteral("超出了一项金额最多能存的%1元，不是真实的金额")
        .arg(moneyText(Money::fromFen(Money::kMaxStorableFen)));
}

// Removes a file with its journal and any super-journal a commit over both files left.
bool removeWithJournals(const QString &path)
{
    QFile::remove(path + QStringLiteral("-journal"));
    const QFileInfo info(path);
    const QStringList superJournals = info.dir().entryList({info.fileName() + QStringLiteral("-mj*")}, QDir::Files);
    for (const QString &name : superJournals)
        QFile::remove(info.dir().filePath(name));
    return !QFile::exists(path) || QFile::remove(path);
}

} // namespace

bool isValidFieldType(int code)
{
    switch (code) {
    case 3: case 4: case 5: case 8: case 10: case 11: case 12:
        return true;
    default:
        return false;
    }
}

RecordDb::~RecordDb()
{
    if (m_inTransaction)
        rollback();
    m_statements.clear();
    sqlite3_close(m_db);
    OpenFiles::instance().remove(m_registeredFiles);
}

bool isFileOfOpenPair(const QString &path)
{
    return OpenFiles::instance().contains(path);
}

QString RecordDb::memoPathFor(const QString &mainPath)
{
    const QFileInfo info(mainPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".edt"));
}

bool RecordDb::removeFiles(const QString &mainPath)
{
    // A journal or a pending swap left beside the old pair must never be applied to a new one.
    const bool mainGone = removeWithJournals(mainPath);
    const bool memoGone = removeWithJournals(memoPathFor(mainPath));
    QFile::remove(swapIntentPath(mainPath));
    return mainGone && memoGone && !QFile::exists(swapIntentPath(mainPath));
}

Status RecordDb::create(const QString &mainPath, const FieldList &fields, const QDateTime &created)
{
    if (fields.isEmpty())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("字段表为空"));
    if (!created.isValid())
        return Status::error(StatusCode::RefusedInput, QStringLiteral("创建时间无效"));
    const QByteArray pair = newPairId();
    QList<QByteArray> mainSql{
        kMetaTable,
        kFieldsTable,
        "INSERT INTO meta VALUES('format', '" + QByteArray(kMainFormat) + "'), ('pair', '" + pair + "'), ('created', "
            + QByteArray::number(stored::encodeDate(created)) + "), ('changes', 0)"};
    QStringList seen;
    for (int k = 1; k <= fields.size(); ++k) {
        const FieldDef &f = fields[k - 1];
        const Result<QByteArray> name = gbk::encode(f.name);
        if (f.name.isEmpty() || seen.contains(f.name) || !name || !isValidFieldType(int(f.type))
            || (f.type == FieldType::Text && f.maxLength < 1))
            return Status::error(StatusCode::RefusedInput, QStringLiteral("字段定义错误: %1").arg(f.name));
        seen << f.name;
        // The name goes in as a hex literal: no text of the caller becomes SQL.
        mainSql << "INSERT INTO fields VALUES(" + QByteArray::number(k) + ", x'" + name->toHex() + "', "
                       + QByteArray::number(int(f.type)) + ", " + QByteArray::number(f.maxLength) + ")";
    }
    mainSql << recordsTable(fields.size(), true);
    const QList<QByteArray> memoSql{
        kMetaTable,
        kMemoTable,
        "INSERT INTO meta VALUES('format', '" + QByteArray(kMemoFormat) + "'), ('pair', '" + pair + "')"};

    if (!removeFiles(mainPath))
        return Status::error(StatusCode::Io, QStringLiteral("无法替换文件 %1").arg(mainPath));
    // The main file last: a pair without its main file is not a database.
    const QString memoPath = memoPathFor(mainPath);
    Status status = createFile(memoPath, memoSql);
    if (status)
        status = createFile(mainPath, mainSql);
    if (!status)
        removeFiles(mainPath);
    return status;
}

Status RecordDb::checkIncoming(const QString &mainPath)
{
    constexpr qint64 kMostUnused = 1024 * 1024;
    for (const QString &path : {mainPath, memoPathFor(mainPath)}) {
        if (std::optional<Status> none = noDataFile(QFileInfo(path), QStringLiteral("文件")))
            return *none;
        FileHeader header;
        QString why;
        if (!looksWhole(path, &why) || !readHeader(path, &header, &why))
            return Status::error(StatusCode::Damaged, QStringLiteral("无法打开 %1: %2").arg(path, why));
        const qint64 unused = header.freePages * header.pageSize;
        if (header.freePages * 2 > header.size / header.pageSize && unused > kMostUnused)
            return Status::error(StatusCode::RefusedInput,
                                 QStringLiteral("%1 的 %2 KB 中有 %3 KB 是没有用到的空白，不像本系统写出的文件，不能使用")
                                     .arg(path)
                                     .arg((header.size + 1023) / 1024)
                                     .arg(unused / 1024));
    }
    return {};
}

Result<std::unique_ptr<RecordDb>> RecordDb::open(const QString &mainPath, ShareMode mode, OpenCheck check)
{
    if (Status swap = finishPendingSwaps(mainPath); !swap)
        return swap;
    return openPair(mainPath, memoPathFor(mainPath), mode, check);
}

Result<std::unique_ptr<RecordDb>> RecordDb::openPair(const QString &mainPath, const QString &memoPath,
                                                     ShareMode mode, OpenCheck check)
{
    std::unique_ptr<RecordDb> db(new RecordDb);
    db->m_path = mainPath;
    db->m_memoPath = memoPath;
    if (Status s = db->refuseUnusable(mode); !s)
        return s;
    if (stored::openFile(mainPath, false, &db->m_db) != SQLITE_OK)
        return db->readError();
    sqlite3_extended_result_codes(db->m_db, 1);
    Status status = db->load(mode, check);
    if (!status) {
        db.reset();
        // SQLite reports a damaged file at whichever statement meets it first, which
        // may be one about the other file of the pair.
        if (status.code() == StatusCode::Damaged) {
            for (const QString &file : {mainPath, memoPath})
                if (!loadsAlone(file))
                    return Status::error(StatusCode::Damaged,
                                         QStringLiteral("无法读取 %1: 文件已损坏或不是本系统的数据库").arg(file));
        }
        return status;
    }
    db->m_registeredFiles = OpenFiles::instance().add({mainPath, memoPath});
    return db;
}

// Attaches the memo file, takes the locks and reads the field list and the record ids.
Status RecordDb::load(ShareMode mode, OpenCheck check)
{
    if (Status s = attachMemo(mode); !s)
        return s;
    if (mode == ShareMode::Exclusive) {
        // SQLite falls back to reading a file it may not write; exclusive use needs both written.
        for (const auto &[schema, path] : {std::pair{"main", m_path}, std::pair{"memo", m_memoPath}})
            if (sqlite3_db_readonly(m_db, schema) == 1)
                return Status::error(StatusCode::Io, QStringLiteral("无法打开 %1: 文件是只读的，不能写入").arg(path));
    }
    // Read the schema inside the transaction that takes the locks: a file that turns
    // out not to be ours is left exactly as it was (the rollback writes nothing).
    // The whole-file check proves the records and memo texts on connections of
    // their own, which share this one's shared lock: an exclusive open takes its
    // lock once they are done, holding the shared one throughout, so no other
    // program writes in between.
    const bool lockAfter = mode == ShareMode::Exclusive && check == OpenCheck::Integrity;
    if (Status s = exec(mode == ShareMode::Exclusive && !lockAfter ? "BEGIN EXCLUSIVE" : "BEGIN"); !s)
        return readError();
    Result<int> columns = checkSchema("main", m_path, &m_checked);
    Status status = columns.status();
    bool memoChecked = m_checked;
    if (status)
        status = checkSchema("memo", m_memoPath, &memoChecked).status();
    if (status)
        status = loadSchema(*columns);
    if (status)
        status = loadRowids();
    if (status && check == OpenCheck::Integrity && m_checked) {
        // The records, the most to read, in parts of their own.
        const size_t parts = std::clamp<size_t>(m_rowids.size() / kRecordsPerProof, 1, 4);
        std::vector<std::unique_ptr<stored::BackgroundProof>> records;
        for (size_t p = 0; p < parts; ++p) {
            const qint64 from = p == 0 ? std::numeric_limits<qint64>::min() : m_rowids[p * m_rowids.size() / parts];
            const qint64 to =
                p + 1 == parts ? std::numeric_limits<qint64>::max() : m_rowids[(p + 1) * m_rowids.size() / parts] - 1;
            records.push_back(std::make_unique<stored::BackgroundProof>(
                m_path, recordProofSql("records", "WHERE id BETWEEN ?1 AND ?2 "), fieldCount() + 1,
                stored::BackgroundProof::Rows::Alone, std::pair{from, to}));
        }
        stored::BackgroundProof memos(m_memoPath, memoProofSql("memo"), 1);
        const JournalProofQuery entries = journalProofQuery(*this);
        std::optional<stored::BackgroundProof> journal;
        if (!entries.sql.isEmpty())
            journal.emplace(m_path, entries.sql, entries.last, stored::BackgroundProof::Rows::Chained);
        stored::BackgroundIntegrityCheck memoPages(m_memoPath);
        const QByteArray cacheWas = enlargeCache();
        status = checkFiles(check, true);
        if (!cacheWas.isEmpty())
            (void)exec("PRAGMA main.cache_size = " + cacheWas); // a smaller cache frees the pages beyond it
        if (status && !memoPages.passed())
            status = checkFiles(check); // both files on this connection, to say which is damaged
        // Every record, text and entry proved against its check value once: later
        // reads through this handle need not prove them again. What this program
        // writes meanwhile, through any handle, carries its right check value.
        // Where the readers could not tell, this connection proves them and names what is wrong.
        const bool recordsPassed =
            std::all_of(records.begin(), records.end(), [](const auto &proof) { return proof->passed(); });
        if (status && !(recordsPassed && memos.passed()))
            status = proveRecordsAndMemos();
        if (status && !(journal && journal->passed()))
            status = checkJournal(*this);
        m_proved = status.isOk();
    } else if (status) {
        status = checkFiles(check);
    }
    if (status && !exec("COMMIT"))
        status = readError();
    if (status && lockAfter && !exec("BEGIN EXCLUSIVE; COMMIT"))
        return readError();
    if (!status)
        (void)exec("ROLLBACK"); // only reads happened: nothing to undo, and no file changes
    return status;
}

// SQLite's integrity check of a large main file reads its pages again and
// again with the usual cache (ten times the records took some forty times as
// long): while it runs, the cache holds the file, up to 64 MB. The size it had,
// to be set back; empty when it could not be changed.
QByteArray RecordDb::enlargeCache()
{
    Statement *current = statement("PRAGMA main.cache_size");
    if (!current)
        return {};
    sqlite3_stmt *s = current->reset();
    const QByteArray was = sqlite3_step(s) == SQLITE_ROW ? QByteArray::number(sqlite3_column_int64(s, 0)) : QByteArray();
    sqlite3_reset(s);
    const qint64 kib = std::min<qint64>(QFileInfo(m_path).size() / 1024 + 1, 65536); // negative sizes: in KiB
    return !was.isEmpty() && exec("PRAGMA main.cache_size = -" + QByteArray::number(kib)) ? was : QByteArray();
}

// What the file system already tells about the two files, before SQLite is asked.
Status RecordDb::refuseUnusable(ShareMode mode) const
{
    for (const QString &path : {m_path, m_memoPath}) {
        const QFileInfo info(path);
        const QString name = path == m_path ? QStringLiteral("文件") : QStringLiteral("备注文件");
        if (mode == ShareMode::Exclusive && info.isSymLink())
            return Status::error(StatusCode::Io,
                                 QStringLiteral("无法打开 %1: 这是指向别处的链接，不是数据文件本身，不能独占使用").arg(path));
        if (std::optional<Status> none = noDataFile(info, name))
            return *none;
        if (mode == ShareMode::Exclusive && isReadOnly(info))
            return Status::error(StatusCode::Io, QStringLiteral("无法打开 %1: 文件是只读的，不能写入").arg(path));
        // A file with a journal beside it is judged after SQLite has rolled the journal back.
        QString why;
        if (QFileInfo(path + QStringLiteral("-journal")).size() == 0 && !looksWhole(path, &why))
            return Status::error(StatusCode::Damaged, QStringLiteral("无法打开 %1: %2").arg(path, why));
    }
    return {};
}

// Both files in rollback-journal mode with full sync, so one commit over both is
// atomic (SQLite's super-journal). In exclusive locking mode the locks the first
// transaction takes are held until close.
Status RecordDb::attachMemo(ShareMode mode)
{
    if (mode == ShareMode::Exclusive) {
        if (Status s = exec("PRAGMA locking_mode=EXCLUSIVE"); !s)
            return readError();
    }
    Statement *attach = statement("ATTACH DATABASE ? AS memo");
    if (!attach)
        return readError();
    const QByteArray uri = stored::fileUri(m_memoPath, false);
    sqlite3_stmt *s = attach->reset();
    sqlite3_bind_text(s, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return readError(m_memoPath);
    if (Status st = setDurable("main", m_path); !st)
        return st;
    return setDurable("memo", m_memoPath);
}

// Puts an attached file into rollback-journal mode with full sync, and checks
// that SQLite took both: it answers a journal mode it cannot set with the old one.
Status RecordDb::setDurable(const QByteArray &schema, const QString &file)
{
    sqlite3_stmt *s = nullptr;
    QByteArray mode;
    const QByteArray setMode = "PRAGMA " + schema + ".journal_mode=DELETE";
    if (sqlite3_prepare_v2(m_db, setMode.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        mode = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))).toLower();
    sqlite3_finalize(s);
    if (mode != "delete")
        return readError(file);
    if (!exec("PRAGMA " + schema + ".synchronous=FULL"))
        return readError(file);
    s = nullptr;
    const QByteArray getSync = "PRAGMA " + schema + ".synchronous";
    int sync = -1;
    if (sqlite3_prepare_v2(m_db, getSync.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        sync = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return sync == 2 ? Status() : Status::error(StatusCode::Io, QStringLiteral("无法设置 %1 的同步写入").arg(file));
}

RecordDb::Statement *RecordDb::statement(const QByteArray &sql) const
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second.get();
    auto st = std::make_unique<Statement>();
    if (sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st->stmt, nullptr)
        != SQLITE_OK)
        return nullptr; // not kept: a later call may succeed (the file was busy, say)
    return m_statements.emplace(sql, std::move(st)).first->second.get();
}

Status RecordDb::exec(const QByteArray &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &err);
    const QString message = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    return rc == SQLITE_OK ? Status() : Status::error(StatusCode::Io, message);
}

Status RecordDb::sqlError(const QString &what) const
{
    const int code = m_db ? sqlite3_errcode(m_db) & 0xff : SQLITE_CANTOPEN;
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Status::error(StatusCode::Locked, QStringLiteral("%1: 文件正被另一个程序使用").arg(what));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Status::error(StatusCode::Damaged, QStringLiteral("%1: 文件已损坏或不是本系统的数据库").arg(what));
    case SQLITE_FULL:
        return Status::error(StatusCode::Io, QStringLiteral("%1: 磁盘已满").arg(what));
    case SQLITE_IOERR:
        // A write the system refused: past the file-size limit it fails as on a full disk.
        if (sqlite3_extended_errcode(m_db) == SQLITE_IOERR_WRITE)
            return Status::error(StatusCode::Io, QStringLiteral("%1: 磁盘已满或文件超过了系统允许的大小").arg(what));
        return Status::error(StatusCode::Io, QStringLiteral("%1: 读写磁盘时出错").arg(what));
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return Status::error(StatusCode::Io, QStringLiteral("%1: 文件无法打开或不可写").arg(what));
    default:
        return Status::error(StatusCode::Io, QStringLiteral("%1: %2").arg(what, sqliteMessage(m_db)));
    }
}

Status RecordDb::readError(const QString &file) const
{
    return sqlError(QStringLiteral("无法读取 %1").arg(file.isEmpty() ? m_path : file));
}

Status RecordDb::writeError() const
{
    return sqlError(QStringLiteral("无法写入 %1").arg(m_path));
}

Status RecordDb::damaged(const QString &file) const
{
    return Status::error(StatusCode::Damaged,
                         QStringLiteral("文件已损坏或不是本系统的数据库: %1").arg(file.isEmpty() ? m_path : file));
}

void RecordDb::noteReadError(const Status &error) const
{
    if (m_readStatus)
        m_readStatus = error;
}

// Every item in the schema of one file must be one the program makes: the tables
// of a pair, SQLite's index of the meta key, the field indexes findEqual makes and
// the journal's table and indexes.
// A trigger, a view, or any other table or index is refused by name: it could run
// SQL of its own on later reads and writes, or keep the program from opening the
// file. Gives the number of columns of the records table (0 for the memo file).
Result<int> RecordDb::checkSchema(const QByteArray &schema, const QString &file, bool *checked) const
{
    struct Item {
        QByteArray type, name, table, sql;
    };
    std::vector<Item> items;
    sqlite3_stmt *s = nullptr;
    const QByteArray query = "SELECT type, name, tbl_name, sql FROM " + schema + ".sqlite_schema";
    int rc = sqlite3_prepare_v2(m_db, query.constData(), -1, &s, nullptr);
    const auto text = [&](int col) {
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, col)), sqlite3_column_bytes(s, col));
    };
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            items.push_back({text(0), text(1), text(2), text(3)});
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE)
        return readError(file);

    // Views and triggers are named first: they are what would run.
    const auto rank = [](const Item &item) { return item.type == "view" ? 0 : item.type == "trigger" ? 1 : 2; };
    std::stable_sort(items.begin(), items.end(), [&](const Item &a, const Item &b) { return rank(a) < rank(b); });
    const bool isMain = schema == "main";
    int columns = 0;
    // The main file tells whether the pair has check values; the memo file must agree.
    for (const Item &item : items) {
        if (isMain && item.type == "table" && item.name == "records") {
            *checked = item.sql.endsWith(QByteArray(kCheckedColumns) + ")");
            columns = int(item.sql.count(", ")) - (*checked ? 2 : 0);
        }
    }
    // The statement a program-made item of this name has, or nothing for a name the program never uses.
    const auto expected = [&](const Item &item) -> std::optional<std::pair<QByteArray, QByteArray>> {
        if (item.name == "meta")
            return std::pair{QByteArray("table"), QByteArray(kMetaTable)};
        if (item.name == kMetaKeyIndex)
            return std::pair{QByteArray("index"), QByteArray()};
        if (!isMain)
            return item.name == "memo" ? std::optional(std::pair{QByteArray("table"),
                                                                 QByteArray(*checked ? kMemoTable : kUncheckedMemoTable)})
                                       : std::nullopt;
        if (item.name == "fields")
            return std::pair{QByteArray("table"), QByteArray(kFieldsTable)};
        if (item.name == "records")
            return std::pair{QByteArray("table"), recordsTable(columns, *checked)};
        if (item.name == "journal" && !*checked)
            return std::pair{QByteArray("table"), QByteArray(uncheckedJournalTable())};
        for (const auto *schema : {&journalSchema(), &feeSchema(), &payMethodSchema()})
            for (const SideSchemaItem &side : *schema)
                if (item.name == side.name)
                    return std::pair{QByteArray(side.type), QByteArray(side.sql)};
        const QByteArray indexPrefix = "records_c";
        bool number = false;
        const int k = item.name.startsWith(indexPrefix) ? item.name.mid(indexPrefix.size()).toInt(&number) : 0;
        if (number && k >= 1 && k <= columns && item.name == "records_" + stored::column(k))
            return std::pair{QByteArray("index"),
                             "CREATE INDEX " + item.name + " ON records(" + stored::column(k) + ")"};
        return std::nullopt;
    };
    for (const Item &item : items) {
        const QString kind = itemKind(item.type);
        const QString name = QString::fromUtf8(item.name.left(60));
        const std::optional<std::pair<QByteArray, QByteArray>> own = expected(item);
        if (!own || own->first != item.type)
            return Status::error(StatusCode::Damaged,
                                 QStringLiteral("无法打开 %1: 文件中有本系统不会建立的%2“%3”，可能被别的程序改动过，不能使用")
                                     .arg(file, kind, name));
        const QByteArray table = item.type != "index"       ? item.name
                                 : item.name == kMetaKeyIndex ? QByteArray("meta")
                                                              : sideIndexTable(item.name);
        if (item.sql != own->second || item.table != table)
            return Status::error(StatusCode::Damaged,
                                 QStringLiteral("无法打开 %1: 文件中%2“%3”的结构与本系统的不同，可能被别的程序改动过，不能使用")
                                     .arg(file, kind, name));
    }
    return columns;
}

Status RecordDb::loadSchema(int recordColumns)
{
    QVariant mainFormat, memoFormat, mainPair, memoPair, created;
    const struct {
        QByteArray sql;
        QVariant *out;
        QString file;
    } metas[] = {
        {"SELECT value FROM main.meta WHERE key = 'format'", &mainFormat, m_path},
        {"SELECT value FROM memo.meta WHERE key = 'format'", &memoFormat, m_memoPath},
        {"SELECT value FROM main.meta WHERE key = 'pair'", &mainPair, m_path},
        {"SELECT value FROM memo.meta WHERE key = 'pair'", &memoPair, m_memoPath},
        {"SELECT value FROM main.meta WHERE key = 'created'", &created, m_path}};
    for (const auto &[sql, out, file] : metas) {
        Statement *st = statement(sql);
        if (!st) // no such table: a database, but not one of ours (or an empty file)
            return (sqlite3_errcode(m_db) & 0xff) == SQLITE_ERROR ? damaged(file) : readError(file);
        sqlite3_stmt *s = st->reset();
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            *out = stored::read(s, 0);
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return readError(file);
    }
    if (mainFormat.toByteArray() != kMainFormat || created.typeId() != QMetaType::LongLong)
        return damaged(m_path);
    if (memoFormat.toByteArray() != kMemoFormat)
        return damaged(m_memoPath);
    if (mainPair.toByteArray() != memoPair.toByteArray())
        return Status::error(StatusCode::Damaged, QStringLiteral("主文件与备注文件不配套: %1").arg(m_memoPath));
    m_created = stored::decodeDate(created.toLongLong());
    m_pairId = mainPair.toByteArray();

    Statement *st = statement("SELECT no, name, type, maxlen FROM main.fields ORDER BY no");
    if (!st)
        return damaged();
    sqlite3_stmt *s = st->reset();
    m_fields.clear();
    int rc;
    bool valid = true;
    while (valid && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        const int type = sqlite3_column_int(s, 2);
        valid = sqlite3_column_int(s, 0) == m_fields.size() + 1 && isValidFieldType(type);
        m_fields.append({gbk::decode(stored::read(s, 1).toByteArray()), FieldType(type), sqlite3_column_int(s, 3)});
    }
    sqlite3_reset(s);
    if (!valid)
        return damaged();
    if (rc != SQLITE_DONE)
        return readError();
    if (m_fields.isEmpty() || recordColumns == 0) // no field list or no records table
        return damaged();
    if (recordColumns != fieldCount())
        return Status::error(StatusCode::Damaged,
                             QStringLiteral("无法打开 %1: 文件中表“records”的结构与本系统的不同（%2列，字段表中有%3个字段），"
                                            "可能被别的程序改动过，不能使用")
                                 .arg(m_path)
                                 .arg(recordColumns)
                                 .arg(fieldCount()));

    // The records table must have a column for every field, and the memo table must exist.
    QByteArray columns, params;
    for (int k = 1; k <= fieldCount(); ++k) {
        columns += ", " + stored::column(k);
        params += ", ?";
    }
    prepareRecordSql();
    if (!statement(m_insertSql) || !statement(m_selectSql))
        return damaged(m_path);
    if (!statement(memoSelectSql()))
        return damaged(m_memoPath);
    return {};
}

// The statements that write and read whole records. A record is written with
// its check value, and read with the answer whether it still matches; a pair
// without check values reads as matching, its record ids standing in for the
// household ids.
void RecordDb::prepareRecordSql()
{
    QByteArray columns, params;
    for (int k = 1; k <= fieldCount(); ++k) {
        columns += ", " + stored::column(k);
        params += ", ?" + QByteArray::number(k + 1);
    }
    const QByteArray hid = "?" + QByteArray::number(fieldCount() + 2);
    if (m_checked) {
        m_insertSql = "INSERT INTO main.records(id" + columns + ", hid, chk) VALUES(?1" + params + ", " + hid
                      + ", vendrel_check(" + hid + params + "))";
        m_selectSql = "SELECT id" + columns + ", hid, chk FROM main.records WHERE id >= ? ORDER BY id LIMIT ?";
    } else {
        m_insertSql = "INSERT INTO main.records(id" + columns + ") VALUES(?1" + params + ")";
        m_selectSql = "SELECT id" + columns + ", id, NULL FROM main.records WHERE id >= ? ORDER BY id LIMIT ?";
    }
}

QByteArray RecordDb::memoSelectSql() const
{
    return m_checked && !m_proved ? "SELECT text, vendrel_check(text) IS chk FROM memo.memo WHERE id = ?"
                     : "SELECT text, 1 FROM memo.memo WHERE id = ?";
}

QByteArray RecordDb::readCheckSql(const QByteArray &prefix) const
{
    return recordsProved() ? QByteArray("1") : recordCheckSql(prefix);
}

QByteArray RecordDb::recordCheckSql(const QByteArray &prefix) const
{
    if (!m_checked)
        return "1";
    QByteArray sql = "vendrel_check(" + prefix + "hid";
    for (int k = 1; k <= fieldCount(); ++k)
        sql += ", " + prefix + stored::column(k);
    return sql + ") IS " + prefix + "chk";
}

// The first text field of a record as stored, to name the household when it reads
// wrong; empty when there is none.
QString RecordDb::nameIn(const Row &row) const
{
    for (int k = 1; k <= fieldCount(); ++k)
        if (m_fields[k - 1].type == FieldType::Text)
            return row[k - 1].typeId() == QMetaType::QByteArray ? gbk::decode(row[k - 1].toByteArray()).left(20) : QString();
    return {};
}

// The read error of the record at pos, found not to match its check value by a
// statement that did not read it whole: reading it names the household.
Status RecordDb::damageAt(int pos) const
{
    forgetCache();
    (void)rowAt(pos);
    return m_readStatus ? recordDamaged(pos, {}) : m_readStatus;
}

QByteArray RecordDb::verifiedSql(const QByteArray &prefix) const
{
    QByteArray sql = "vendrel_verified(" + prefix + "chk, " + prefix + "hid";
    for (int k = 1; k <= fieldCount(); ++k)
        sql += ", " + prefix + stored::column(k);
    return sql + ")";
}

QByteArray RecordDb::memoCheckSql() const
{
    if (!m_checked)
        return "vendrel_check(text)";
    return m_proved ? "chk" : "vendrel_verified(chk, text)";
}

// The rows of a proof: the id, the values the check value is over, the check value.
QByteArray RecordDb::recordProofSql(const QByteArray &table, const QByteArray &where) const
{
    QByteArray sql = "SELECT id, hid";
    for (int k = 1; k <= fieldCount(); ++k)
        sql += ", " + stored::column(k);
    return sql + ", chk FROM " + table + " " + where + "ORDER BY id";
}

QByteArray RecordDb::memoProofSql(const QByteArray &table)
{
    return "SELECT id, text, chk FROM " + table + " ORDER BY id";
}

// Every record and memo text against its check value, one pass over each; the
// first that does not match is the error, named.
Status RecordDb::proveRecordsAndMemos()
{
    // Id, the values the check value is over (columns 1..last), the check value.
    const auto firstMismatch = [&](const QByteArray &sql, int last) -> Result<qint64> {
        Statement *st = statement(sql);
        if (!st)
            return readError();
        sqlite3_stmt *s = st->reset();
        stored::CheckProof proof;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            proof.add(sqlite3_column_int64(s, 0), s, 1, last, last + 1);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return readError();
        return proof.firstMismatch();
    };
    const Result<qint64> record = firstMismatch(recordProofSql("main.records"), fieldCount() + 1);
    if (!record)
        return record.status();
    if (*record != 0)
        return damageAt(positionOfId(*record));
    const Result<qint64> memo = firstMismatch(memoProofSql("memo.memo"), 1);
    if (!memo)
        return memo.status();
    return *memo != 0 ? memoDamaged(*memo) : Status();
}

Status RecordDb::memoDamaged(qint64 id) const
{
    return Status::error(StatusCode::Damaged,
                         QStringLiteral("无法读取 %1: 第%2段备注内容与其校验值不符，文件已损坏，不能使用其中的数据")
                             .arg(m_memoPath)
                             .arg(id));
}

Status RecordDb::damageFound() const
{
    const Status found = firstDamage();
    return found.code() == StatusCode::NotFound ? damaged() : found;
}

Status RecordDb::firstDamage() const
{
    Statement *st = statement("SELECT id FROM main.records WHERE NOT (" + recordCheckSql() + ") ORDER BY id LIMIT 1");
    if (!st)
        return damaged();
    sqlite3_stmt *s = st->reset();
    const int rc = sqlite3_step(s);
    const qint64 id = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    if (rc == SQLITE_DONE)
        return Status::error(StatusCode::NotFound, {}); // every record matches
    const int pos = id > 0 ? positionOfId(id) : 0;
    return pos > 0 ? damageAt(pos) : damaged();
}

QByteArray RecordDb::householdSql(const QByteArray &prefix) const
{
    return prefix + (m_checked ? "hid" : "id");
}

Status RecordDb::recordDamaged(int pos, const QString &name) const
{
    const QString who = name.isEmpty() ? QStringLiteral("第%1条记录").arg(pos)
                                       : QStringLiteral("第%1条记录（%2）").arg(pos).arg(name);
    return Status::error(StatusCode::Damaged,
                         QStringLiteral("无法读取 %1: %2的内容与其校验值不符，文件已损坏，不能使用其中的数据")
                             .arg(m_path, who));
}

// Each file is whole pages long and, checking its integrity, passes SQLite's
// integrity check, which also proves every index against its table (an index
// that lies finds the wrong household, or none). Run inside the opening transaction, after SQLite has
// rolled back any transaction a crash left, so a file is judged as it will be read.
Status RecordDb::checkFiles(OpenCheck check, bool memoCheckedBeside)
{
    for (const auto &[schema, file] : {std::pair{QByteArray("main"), m_path}, std::pair{QByteArray("memo"), m_memoPath}}) {
        QList<QByteArray> pragmas{"PRAGMA " + schema + ".page_size"};
        if (check == OpenCheck::Integrity && !(memoCheckedBeside && schema == "memo"))
            pragmas << "PRAGMA " + schema + ".integrity_check(1)";
        for (const QByteArray &pragma : pragmas) {
            sqlite3_stmt *s = nullptr;
            int rc = sqlite3_prepare_v2(m_db, pragma.constData(), -1, &s, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_step(s);
            QVariant answer;
            if (rc == SQLITE_ROW)
                answer = stored::read(s, 0);
            sqlite3_finalize(s);
            if (rc != SQLITE_ROW)
                return (sqlite3_errcode(m_db) & 0xff) == SQLITE_BUSY ? readError(file) : damaged(file);
            if (pragma.endsWith("page_size")) {
                const qint64 pageSize = answer.toLongLong();
                const qint64 size = QFileInfo(file).size();
                if (pageSize <= 0 || size <= 0 || size % pageSize != 0)
                    return Status::error(StatusCode::Damaged, QStringLiteral("无法打开 %1: 文件不完整（已被截短）").arg(file));
            } else if (answer.toByteArray() != "ok") {
                return damaged(file);
            }
        }
    }
    return {};
}

Status RecordDb::loadRowids()
{
    forgetCache();
    m_rowids.clear();
    Statement *st = statement("SELECT id FROM main.records ORDER BY id");
    if (!st)
        return damaged(m_path);
    sqlite3_stmt *s = st->reset();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        m_rowids.push_back(sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? Status() : readError();
}

qint64 RecordDb::changeCounter() const
{
    // Read from the file, not kept: in shared use another handle may have written.
    Statement *st = statement("SELECT value FROM main.meta WHERE key = 'changes'");
    if (!st) {
        noteReadError(readError());
        return -1;
    }
    sqlite3_stmt *s = st->reset();
    const int rc = sqlite3_step(s);
    const qint64 changes = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0; // a pair from before the counter: 0
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        noteReadError(readError());
        return -1;
    }
    return changes;
}

RecordOrigin RecordDb::currentOrigin() const
{
    const Row *row = currentRow();
    return {m_pairId, row ? (*row)[size_t(fieldCount())].toLongLong() : 0};
}

RecordOrigin RecordDb::origin() const
{
    RecordOrigin origin;
    Statement *st = statement("SELECT key, value FROM main.meta WHERE key IN ('origin-pair', 'origin-record')");
    if (!st) {
        noteReadError(readError());
        return {};
    }
    sqlite3_stmt *s = st->reset();
    int rc;
    bool wellFormed = true;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const QVariant value = stored::read(s, 1);
        if (stored::read(s, 0).toByteArray() == "origin-pair") {
            wellFormed = wellFormed && value.typeId() == QMetaType::QByteArray;
            origin.pair = value.toByteArray();
        } else {
            wellFormed = wellFormed && value.typeId() == QMetaType::LongLong;
            origin.record = value.toLongLong();
        }
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        noteReadError(readError());
        return {};
    }
    if (!wellFormed) {
        noteReadError(damaged());
        return {};
    }
    return origin;
}

// What readEveryRecord() proves, in one pass over each file that decodes nothing:
// every stored value has the form of its field, every memo text a record names is
// in the memo file, and every page holding a record or a memo text reads. False
// when anything does not, or the records are not those this handle knows; the
// value-by-value read then finds the first fault and says what it is.
bool RecordDb::everyValueFits() const
{
    IdSet memoIds;
    if (std::any_of(m_fields.begin(), m_fields.end(), [](const FieldDef &f) { return f.type == FieldType::Memo; })) {
        // The texts are selected, not only the ids, so that their pages are read.
        Statement *texts = statement(m_checked && !m_proved ? "SELECT id, text, vendrel_check(text) IS chk FROM memo.memo ORDER BY id"
                                                            : "SELECT id, text, 1 FROM memo.memo ORDER BY id");
        if (!texts)
            return false;
        sqlite3_stmt *s = texts->reset();
        int rc = SQLITE_DONE;
        bool added = true;
        while (added && (rc = sqlite3_step(s)) == SQLITE_ROW)
            added = sqlite3_column_int(s, 2) == 1 && memoIds.add(sqlite3_column_int64(s, 0));
        sqlite3_reset(s);
        if (!added || rc != SQLITE_DONE)
            return false;
    }
    QByteArray columns;
    for (int k = 1; k <= fieldCount(); ++k)
        columns += ", " + stored::column(k);
    Statement *records = statement("SELECT id" + columns + ", " + readCheckSql() + " FROM main.records ORDER BY id");
    if (!records)
        return false;
    sqlite3_stmt *s = records->reset();
    size_t read = 0;
    bool fits = true;
    int rc = SQLITE_DONE;
    while (fits && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        fits = read < m_rowids.size() && sqlite3_column_int64(s, 0) == m_rowids[read++]
               && sqlite3_column_int(s, fieldCount() + 1) == 1;
        for (int k = 1; fits && k <= fieldCount(); ++k) {
            const int type = sqlite3_column_type(s, k);
            if (type == SQLITE_NULL)
                continue;
            const FieldType field = m_fields[k - 1].type;
            const qint64 integer = type == SQLITE_INTEGER ? sqlite3_column_int64(s, k) : 0;
            fits = storedFits(field, type, integer, type == SQLITE_FLOAT ? sqlite3_column_double(s, k) : 0.0)
                   && (field != FieldType::Memo || memoIds.contains(integer));
        }
    }
    sqlite3_reset(s);
    return fits && rc == SQLITE_DONE && read == m_rowids.size();
}

Status RecordDb::upgradeFormat(FunctionRef<Status()> alsoInTransaction)
{
    if (m_checked)
        return {};
    QByteArray values;
    for (int k = 1; k <= fieldCount(); ++k)
        values += ", " + stored::column(k);
    Transaction t(*this);
    if (!t.status())
        return t.status();
    Status status = exec("ALTER TABLE main.records ADD COLUMN hid INTEGER; ALTER TABLE main.records ADD COLUMN chk BLOB;"
                         "UPDATE main.records SET hid = id, chk = vendrel_check(id" + values + ");"
                         "ALTER TABLE memo.memo ADD COLUMN chk BLOB; UPDATE memo.memo SET chk = vendrel_check(text)");
    if (!status)
        status = Status::error(StatusCode::Io, QStringLiteral("无法写入 %1: %2").arg(m_path, status.message()));
    const auto setChecked = [&](bool checked) {
        m_checked = checked;
        m_statements.clear(); // prepared for the old tables
        m_updates.clear();
        forgetCache();
        prepareRecordSql();
    };
    if (status)
        status = addJournalCheckValues(*this);
    if (status) {
        setChecked(true);
        status = alsoInTransaction();
    }
    if (status)
        status = t.commit();
    if (!status && m_checked)
        setChecked(false); // rolled back: the pair is as it was
    return status;
}

Status RecordDb::readEveryRecord()
{
    if (m_readStatus && !everyValueFits()) {
        // Value by value, to name the first fault.
        const int saved = m_pos;
        for (m_pos = 1; m_pos <= recordCount() && m_readStatus; ++m_pos)
            for (int k = 1; k <= fieldCount(); ++k)
                (void)value(k);
        m_pos = saved;
    }
    if (m_readStatus && !m_proved)
        noteReadError(checkJournal(*this));
    if (m_readStatus)
        noteReadError(checkMemoTexts());
    if (m_readStatus && m_checked)
        m_proved = true; // as after the whole-file check of an open
    return m_readStatus;
}

// Every memo text is GBK that reads back as it is stored (a text that does not
// could never be written again, nor its household's payment backup), and
// belongs to one field of one record (a text two records share would show one
// household's log under the other).
Status RecordDb::checkMemoTexts() const
{
    QByteArray memoColumns;
    for (int k = 1; k <= fieldCount(); ++k)
        if (m_fields[k - 1].type == FieldType::Memo)
            memoColumns += ", " + stored::column(k);
    if (memoColumns.isEmpty())
        return {};
    Statement *refs = statement("SELECT id" + memoColumns + " FROM main.records ORDER BY id");
    if (!refs)
        return readError();
    std::unordered_map<qint64, qint64> owner; // memo id -> record id
    owner.reserve(m_rowids.size());
    sqlite3_stmt *s = refs->reset();
    const int columns = int(memoColumns.count(','));
    int rc;
    Status status;
    while (status && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        for (int c = 1; status && c <= columns; ++c) {
            if (sqlite3_column_type(s, c) != SQLITE_INTEGER)
                continue;
            const auto [it, added] = owner.emplace(sqlite3_column_int64(s, c), sqlite3_column_int64(s, 0));
            if (!added)
                status = Status::error(StatusCode::Damaged,
                                       QStringLiteral("无法读取 %1: 第%2条与第%3条记录指向同一段备注内容，文件已损坏")
                                           .arg(m_path)
                                           .arg(positionOfId(it->second))
                                           .arg(positionOfId(sqlite3_column_int64(s, 0))));
        }
    }
    sqlite3_reset(s);
    if (!status)
        return status;
    if (rc != SQLITE_DONE)
        return readError();
    Statement *texts = statement("SELECT id, text FROM memo.memo ORDER BY id");
    if (!texts)
        return readError(m_memoPath);
    s = texts->reset();
    while (status && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        const QByteArray bytes = QByteArray::fromRawData(static_cast<const char *>(sqlite3_column_blob(s, 1)),
                                                         sqlite3_column_bytes(s, 1));
        const Result<QByteArray> again = gbk::encode(gbk::decode(bytes));
        if (!again || *again != bytes) {
            const auto it = owner.find(sqlite3_column_int64(s, 0));
            status = Status::error(StatusCode::Damaged,
                                   QStringLiteral("无法读取 %1: %2的备注内容不是有效的GBK文字，文件已损坏或被别的程序改动过")
                                       .arg(m_memoPath,
                                            it == owner.end() ? QStringLiteral("一段没有记录用到")
                                                              : QStringLiteral("第%1条记录").arg(positionOfId(it->second))));
        }
    }
    sqlite3_reset(s);
    if (!status)
        return status;
    return rc == SQLITE_DONE ? Status() : readError(m_memoPath);
}

FieldDef RecordDb::field(int k) const
{
    return k >= 1 && k <= m_fields.size() ? m_fields[k - 1] : FieldDef{};
}

int RecordDb::fieldNumber(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name)
            return i + 1;
    return 0;
}

void RecordDb::first()
{
    m_pos = 1;
}

void RecordDb::skip(int n)
{
    m_pos = int(std::clamp<qint64>(qint64(m_pos) + n, 0, recordCount() + 1));
}

bool RecordDb::atEnd() const
{
    return m_pos < 1 || m_pos > recordCount();
}

bool RecordDb::go(int recNo)
{
    if (recNo < 1 || recNo > recordCount()) {
        m_pos = recordCount() + 1;
        return false;
    }
    m_pos = recNo;
    return true;
}

void RecordDb::forgetCache() const
{
    m_cache.clear();
    m_cacheStart = 0;
}

const RecordDb::Row *RecordDb::rowAt(int pos) const
{
    if (pos < 1 || pos > recordCount())
        return nullptr;
    const int cacheEnd = m_cacheStart + int(m_cache.size());
    if (m_cacheStart == 0 || pos < m_cacheStart || pos >= cacheEnd) {
        // Going on from the cached rows reads a block onwards (or backwards); a jump
        // reads just the one row, so visiting records in any order stays cheap.
        if (m_cacheStart > 0 && pos == cacheEnd)
            fetchRows(pos, kCacheBlock);
        else if (m_cacheStart > 0 && pos == m_cacheStart - 1)
            fetchRows(std::max(1, pos - kCacheBlock + 1), pos - std::max(1, pos - kCacheBlock + 1) + 1);
        else
            fetchRows(pos, m_cacheStart == 0 ? kCacheBlock : 1);
        if (m_cacheStart == 0 || pos >= m_cacheStart + int(m_cache.size()))
            return nullptr;
    }
    return &m_cache[pos - m_cacheStart];
}

// Reads up to count rows from firstPos on into the cache. A row that cannot be
// read is a read error, kept in m_readStatus; the rows before it stay cached.
void RecordDb::fetchRows(int firstPos, int count) const
{
    forgetCache();
    Statement *st = statement(m_selectSql);
    if (!st) {
        noteReadError(readError());
        return;
    }
    sqlite3_stmt *s = st->reset();
    sqlite3_bind_int64(s, 1, m_rowids[firstPos - 1]);
    sqlite3_bind_int(s, 2, count);
    const int wanted = std::min(count, recordCount() - firstPos + 1);
    m_cache.reserve(wanted);
    const int n = fieldCount();
    const bool proving = m_checked && !recordsProved();
    int rc = SQLITE_ROW;
    Status damage;
    while (int(m_cache.size()) < wanted && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (sqlite3_column_int64(s, 0) != m_rowids[firstPos - 1 + m_cache.size()])
            break; // changed behind this handle's back
        Row row;
        row.reserve(n + 2);
        for (int k = 1; k <= n + 2; ++k) // the fields, the household id, its check value
            row.push_back(stored::read(s, k));
        if (proving && !stored::rowMatches(s, n + 1, 1, n, n + 2)) {
            damage = recordDamaged(firstPos + int(m_cache.size()), nameIn(row));
            break;
        }
        m_cache.push_back(std::move(row));
    }
    sqlite3_reset(s);
    if (!damage)
        noteReadError(damage);
    else if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        noteReadError(readError());
    else if (damage && int(m_cache.size()) < wanted)
        noteReadError(Status::error(StatusCode::NotFound,
                                    QStringLiteral("无法读取 %1: 记录已不存在或已被另一个程序改动").arg(m_path)));
    if (!m_cache.empty())
        m_cacheStart = firstPos;
    // Read in order from the first record, every record has been proved once
    // its last is: from then on this handle trusts them, as after a whole-file check.
    if (proving && int(m_cache.size()) == wanted && firstPos == m_provedThrough + 1) {
        m_provedThrough += wanted;
        m_recordsProved = m_provedThrough == recordCount();
    }
}

// A memo text that is referenced but missing means a damaged or foreign memo file.
Result<QByteArray> RecordDb::memoBytes(qint64 id) const
{
    Statement *st = statement(memoSelectSql());
    if (!st)
        return readError(m_memoPath);
    sqlite3_stmt *s = st->reset();
    sqlite3_bind_int64(s, 1, id);
    const int rc = sqlite3_step(s);
    QByteArray bytes;
    bool matches = true;
    if (rc == SQLITE_ROW) {
        bytes = stored::read(s, 0).toByteArray();
        matches = sqlite3_column_int(s, 1) == 1;
    }
    sqlite3_reset(s);
    if (rc == SQLITE_DONE)
        return damaged(m_memoPath);
    if (!matches)
        return memoDamaged(id);
    if (rc != SQLITE_ROW)
        return readError(m_memoPath);
    return bytes;
}

QVariant RecordDb::value(int k) const
{
    if (k < 1 || k > fieldCount())
        return QString();
    if (m_conditionRow)
        return m_conditionRow->value(k - 1);
    const Row *row = currentRow();
    return valueOf(k, row ? (*row)[k - 1] : QVariant(), m_pos);
}

// The value of field k from its stored form, read from the record at pos (0: not
// known). A stored value of another form than the one written for the field's type
// (a text in a number field, say), or outside the bounds of real data (a date in the
// year 9, an amount no single holds to the fen), is a read error naming the record:
// reading it as 0, or as it is, would let the program compute, and store, from nothing.
QVariant RecordDb::valueOf(int k, const QVariant &raw, int pos) const
{
    const FieldDef &f = m_fields[k - 1];
    if (const StoredForm form = raw.isNull() ? StoredForm::Fits : storedForm(f.type, raw); form != StoredForm::Fits) {
        const QString record = recordLabel(pos);
        noteReadError(Status::error(StatusCode::Damaged,
                                    QStringLiteral("无法读取 %1: %2“%3”%4，文件已损坏或被别的程序改动过")
                                        .arg(m_path, record.isEmpty() ? QString() : record + QStringLiteral("的"),
                                             f.name, misfitText(f.type, form, raw))));
        return valueOf(k, QVariant());
    }
    switch (f.type) {
    case FieldType::Int32:
        return raw.isNull() ? 0 : int(raw.toLongLong());
    case FieldType::Int64:
        return raw.isNull() ? qlonglong(0) : raw.toLongLong();
    case FieldType::Float:
        return raw.isNull() ? 0.0 : raw.toDouble();
    case FieldType::DateTime:
        return dateOf(raw.isNull() ? stored::emptyDateKey() : raw.toLongLong());
    case FieldType::Text:
        return raw.isNull() ? QString() : gbk::decode(raw.toByteArray());
    case FieldType::Bytes:
        return raw.isNull() ? QByteArray() : raw.toByteArray();
    case FieldType::Memo: {
        if (raw.isNull())
            return QString();
        const Result<QByteArray> bytes = memoBytes(raw.toLongLong());
        if (!bytes)
            noteReadError(bytes.status());
        return bytes ? gbk::decode(*bytes) : QString();
    }
    }
    return {};
}

// How a read error names the record at pos: by its position, and by the
// household's name and number where the layout has those fields. Read straight
// from the file; a name or number that is itself damaged is left out.
QString RecordDb::recordLabel(int pos) const
{
    if (pos < 1 || pos > recordCount())
        return {};
    QString label = QStringLiteral("第%1条记录").arg(pos);
    const int name = fieldNumber(subscriberFieldName(sub::Name));
    const int number = fieldNumber(subscriberFieldName(sub::UserNumber));
    if (name == 0 || number == 0 || field(name).type != FieldType::Text || field(number).type != FieldType::Text)
        return label;
    Statement *st = statement("SELECT " + stored::column(name) + ", " + stored::column(number)
                              + " FROM main.records WHERE id = ?");
    if (!st)
        return label;
    sqlite3_stmt *s = st->reset();
    sqlite3_bind_int64(s, 1, m_rowids[pos - 1]);
    QStringList names;
    if (sqlite3_step(s) == SQLITE_ROW) {
        const auto text = [&](int col) {
            return sqlite3_column_type(s, col) == SQLITE_BLOB ? gbk::decode(stored::read(s, col).toByteArray()) : QString();
        };
        if (const QString household = text(0); !household.isEmpty())
            names << household;
        if (const QString userNumber = text(1); !userNumber.isEmpty())
            names << QStringLiteral("用户编号%1").arg(userNumber);
    }
    sqlite3_reset(s);
    return names.isEmpty() ? label : QStringLiteral("%1（%2）").arg(label, names.join(QStringLiteral("，")));
}

QDateTime RecordDb::dateOf(qint64 stored) const
{
    auto it = m_dates.find(stored);
    if (it != m_dates.end())
        return it->second;
    QDateTime date = stored::decodeDate(stored);
    if (!date.isValid())
        date = emptyDate();
    if (m_dates.size() < kMostDates)
        m_dates.emplace(stored, date);
    return date;
}

QByteArray RecordDb::dateGbkText(qint64 stored) const
{
    auto it = m_dateTexts.find(stored);
    if (it != m_dateTexts.end())
        return it->second;
    QByteArray text = gbk::encodeLossy(dateText(dateOf(stored)));
    if (m_dateTexts.size() < kMostDates)
        m_dateTexts.emplace(stored, text);
    return text;
}

QString RecordDb::text(int k) const
{
    if (m_conditionRow && inRange(k))
        return m_conditionRow->text(k - 1);
    return valueText(value(k));
}

double RecordDb::number(int k) const
{
    if (m_conditionRow && inRange(k))
        return m_conditionRow->number(k - 1);
    return value(k).toDouble();
}

QDateTime RecordDb::date(int k) const
{
    if (m_conditionRow && inRange(k))
        return m_conditionRow->date(k - 1);
    const QVariant v = value(k);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : emptyDate();
}

QByteArray RecordDb::bytes(int k) const
{
    const QVariant v = value(k);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : gbk::encodeLossy(v.toString());
}

} // namespace vendrel
