// The files of a pair: damaged, foreign and missing files give errors and stay
// as they are; exclusive use; file copies; the crash-safe swap of a whole pair.
#include "storage/recorddb.h"

#include "support/rawsql.h"
#include "support/symlink.h"
#include "support/tempdir.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Each test gets its own fixture object and so its own temporary folder. The two paths are only
// names until makePair or a test puts files there. dir has to stay declared first, because the
// initialisers of path and memo call it.
class RecordFilesTest : public ::testing::Test {
protected:
    TempDir dir;
    QString path = dir.file(QStringLiteral("xdgj.kvf"));
    QString memo = dir.file(QStringLiteral("xdgj.edt"));

    // The handle is local, so the pair is closed on return and tests can change its files as plain
    // bytes. A failed ASSERT in here ends only this helper: the test records the failure but
    // carries on. The numbered records hold "r1", "r2" and so on as text and "m1", "m2" as memo,
    // which later tests compare with.
    void makePair(const QString &mainPath, int records)
    {
        auto db = numberedDb(mainPath, records);
        ASSERT_TRUE(db);
    }
};

// The seed is fixed, so every run gets the same bytes for the same size and a failure can be
// repeated.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Every file in the folder with its bytes.
std::map<QString, QByteArray> folderBytes(const QString &path)
{
    std::map<QString, QByteArray> files;
    // Hidden files are listed too, so a stray hidden file left by an open also makes two snapshots
    // differ. Subfolders are not listed, which matters for the row where the main file is a
    // directory: only the files around it are compared.
    for (const QString &name : QDir(path).entryList(QDir::Files | QDir::Hidden))
        files[name] = fileBytes(QDir(path).filePath(name));
    return files;
}

// XOR with a non-zero value changes the byte whatever it was, so the damage cannot turn out to be
// a no-op. A SQLite table leaf page starts with 0x0d, which would become 0x57, and that is no page
// type. The offset must lie inside the file.
void flipByte(const QString &path, qint64 offset)
{
    QByteArray bytes = fileBytes(path);
    bytes[offset] = char(bytes[offset] ^ 0x5a);
    writeBytes(path, bytes);
}

// Drops count bytes from the end by rewriting the file. The count must not be larger than the
// file, since chopped() has no defined result then.
void cutBytes(const QString &path, qint64 count)
{
    writeBytes(path, fileBytes(path).chopped(count));
}

// Every row: a clear error that names the damaged file, in each mode the row
// applies to, and not one byte of any file changed.
TEST_F(RecordFilesTest, DamagedOrMismatchedPairsAreRefusedByNameAndStayAsTheyAre)
{
    const QString otherPath = dir.file(QStringLiteral("other.kvf"));
    const QString tep = dir.file(QStringLiteral("tep.kvf"));
    // The intent file sits beside the target and is called after its main file, here
    // xdgj.kvf.swap. Its content is the bare name of the incoming main file, such as "tep.kvf".
    const QString intent = path + QStringLiteral(".swap");
    // The boundary rows rely on this being the page size of both files: size - kPage is then the
    // first byte of the last page, where SQLite keeps the page type. With another page size those
    // rows would damage something else than they say.
    constexpr qint64 kPage = 4096;
    const std::vector<ShareMode> both{ShareMode::Shared, ShareMode::Exclusive};
    // The damage functions run inside the loop, after the pair has been made, so file sizes and
    // contents are read from the fresh pair. The read-only rows list exclusive mode alone; they
    // say nothing about a shared open of such files.
    const struct {
        const char *what;
        std::function<void()> damage;
        const char *named; // the error names this
        std::vector<ShareMode> modes;
    } cases[] = {
        {"main truncated at a page boundary", [&] { cutBytes(path, kPage); }, "xdgj.kvf", both},
        {"main truncated inside the last page", [&] { cutBytes(path, 100); }, "xdgj.kvf", both},
        {"main truncated by one byte", [&] { cutBytes(path, 1); }, "xdgj.kvf", both},
        {"main truncated to half", [&] { writeBytes(path, fileBytes(path).left(fileBytes(path).size() / 2)); }, "xdgj.kvf", both},
        {"main cut to its header", [&] { writeBytes(path, fileBytes(path).left(60)); }, "xdgj.kvf", both},
        {"memo truncated by one byte", [&] { cutBytes(memo, 1); }, "xdgj.edt", both},
        {"memo truncated at a page boundary", [&] { cutBytes(memo, kPage); }, "xdgj.edt", both},
        {"flipped byte in the main header", [&] { flipByte(path, 21); }, "xdgj.kvf", both},
        {"flipped magic in the memo header", [&] { flipByte(memo, 3); }, "xdgj.edt", both},
        {"flipped page type in the main records", [&] { flipByte(path, fileBytes(path).size() - kPage); }, "xdgj.kvf", both},
        {"flipped page type in the memo texts", [&] { flipByte(memo, fileBytes(memo).size() - kPage); }, "xdgj.edt", both},
        {"main empty", [&] { writeBytes(path, {}); }, "xdgj.kvf", both},
        {"memo empty", [&] { writeBytes(memo, {}); }, "xdgj.edt", both},
        {"main random bytes", [&] { writeBytes(path, randomBytes(8192)); }, "xdgj.kvf", both},
        {"memo random bytes", [&] { writeBytes(memo, randomBytes(8192)); }, "xdgj.edt", both},
        {"a text file as main", [&] { writeBytes(path, "[东庄]\r\nyy=东庄\r\n"); }, "xdgj.kvf", both},
        {"main and memo swapped",
         [&] {
             // The main file's bytes must be kept before the next line overwrites them. Both files
             // stay well-formed databases, so only their roles are wrong.
             const QByteArray a = fileBytes(path);
             writeBytes(path, fileBytes(memo));
             writeBytes(memo, a);
         },
         "xdgj.kvf", both},
        {"memo missing", [&] { ASSERT_TRUE(QFile::remove(memo)); }, "xdgj.edt", both},
        {"memo of another pair", [&] { makePair(otherPath, 2); writeBytes(memo, fileBytes(dir.file(QStringLiteral("other.edt")))); }, "不配套", both},
        {"main of another pair", [&] { makePair(otherPath, 2); writeBytes(path, fileBytes(otherPath)); }, "不配套", both},
        {"main is a directory", [&] { ASSERT_TRUE(QFile::remove(path) && QDir(dir.path()).mkdir(QStringLiteral("xdgj.kvf"))); }, "文件夹", both},
        {"main read-only", [&] { ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser)); }, "只读", {ShareMode::Exclusive}},
        {"memo read-only", [&] { ASSERT_TRUE(QFile::setPermissions(memo, QFileDevice::ReadOwner | QFileDevice::ReadUser)); }, "只读", {ShareMode::Exclusive}},
        {"swap intent naming a text file", [&] { writeBytes(tep, "not a database"); writeBytes(intent, "tep.kvf"); }, "tep.kvf", both},
        {"swap intent naming a truncated pair", [&] { makePair(tep, 600); cutBytes(tep, 1); writeBytes(intent, "tep.kvf"); }, "tep.kvf", both},
        {"swap intent naming a pair of other fields",
         [&] {
             // This incoming pair is sound in itself but has a single field, so it is the
             // comparison of field lists with the live pair that has to refuse it.
             ASSERT_TRUE(RecordDb::create(tep, {{QStringLiteral("名"), FieldType::Text, 30}}, createdTime()).isOk());
             writeBytes(intent, "tep.kvf");
         },
         "字段", both},
        {"swap intent naming the live pair", [&] { writeBytes(intent, "xdgj.kvf"); }, "xdgj.kvf.swap", both},
    };
    for (const auto &c : cases) {
        makePair(path, 600); // more than a few pages, so truncation cuts records
        // An ASSERT that fails inside a damage function leaves only that function, and the row
        // goes on with whatever state it reached.
        c.damage();
        // Taken after the damage and before the first open, so a difference at the end can come
        // only from the opens. Both modes run on the same files, so the second also meets whatever
        // the first left behind.
        const auto before = folderBytes(dir.path());
        for (ShareMode mode : c.modes) {
            Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path, mode);
            ASSERT_FALSE(db.isOk()) << c.what;
            // The table holds UTF-8 literals, some of them Chinese words from the message, so they
            // are decoded before the comparison.
            EXPECT_TRUE(db.message().contains(QString::fromUtf8(c.named))) << c.what << ": " << db.message().toStdString();
        }
        EXPECT_EQ(folderBytes(dir.path()), before) << c.what;
        // The read-only rows would otherwise hinder the removal below and the next makePair. The
        // results are ignored because a row may have removed the file.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::setPermissions(memo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Undoes the directory row. rmdir removes only an empty directory, so in the other rows,
        // where this name is a file, it fails and changes nothing.
        QDir(dir.path()).rmdir(QStringLiteral("xdgj.kvf"));
        // Clears all pairs a row may have made, so the next one starts fresh. removeFiles must
        // also report success for a pair that does not exist, as with otherPath in the first row.
        for (const QString &p : {path, otherPath, tep})
            EXPECT_TRUE(RecordDb::removeFiles(p)) << c.what;
    }
}

// An open for a pair just checked leaves out the integrity check, which reads every
// page; the header checks stay. So damage inside the memo file stops the checked
// open, and the header-checked one only when a damaged text is read.
TEST_F(RecordFilesTest, TheHeaderCheckedOpenKeepsTheCheapChecksOnly)
{
    makePair(path, 600);
    flipByte(memo, fileBytes(memo).size() - 4096); // the page type of the last memo page
    Result<std::unique_ptr<RecordDb>> checked = RecordDb::open(path, ShareMode::Shared, OpenCheck::Integrity);
    ASSERT_FALSE(checked.isOk());
    EXPECT_TRUE(checked.message().contains(QStringLiteral("xdgj.edt"))) << checked.message().toStdString();
    {
        // The inner block closes this handle before makePair builds a new pair under the same
        // name.
        Result<std::unique_ptr<RecordDb>> opened = RecordDb::open(path, ShareMode::Shared, OpenCheck::Header);
        ASSERT_TRUE(opened.isOk()) << opened.message().toStdString();
        // The open succeeded because the header is intact; the bad page shows up only once the
        // records and their memo texts are read.
        EXPECT_FALSE((*opened)->readEveryRecord().isOk());
    }

    makePair(path, 600);
    // One byte less leaves a size that is no whole number of pages, for example 40959 instead of
    // 40960. That can be told without reading the pages, so both kinds of open must refuse it.
    cutBytes(path, 1);
    for (OpenCheck check : {OpenCheck::Integrity, OpenCheck::Header}) {
        Result<std::unique_ptr<RecordDb>> cut = RecordDb::open(path, ShareMode::Shared, check);
        ASSERT_FALSE(cut.isOk());
        EXPECT_TRUE(cut.message().contains(QStringLiteral("xdgj.kvf"))) << cut.message().toStdString();
    }
}

// A changed byte inside a stored value looks like any other value: without page
// checksums it cannot be seen. Reading it must still crash nothing and change nothing.
TEST_F(RecordFilesTest, AFlipInsideAStoredValueChangesNoFile)
{
    {
        auto db = makeDb(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->add({{f::Text, QStringLiteral("QWERTYUIOP")}, {f::Memo, QStringLiteral("ASDFGHJKL")}}).isOk());
    }
    for (const QString &file : {path, memo}) {
        QByteArray bytes = fileBytes(file);
        // The field text is looked for in the main file and the memo text in the memo file, but
        // the loop need not know which is which: indexOf gives -1 for the absent one and max keeps
        // the real position. If neither is found, the assertion stops the test before a wrong byte
        // is changed.
        const qsizetype at = std::max(bytes.indexOf("QWERTYUIOP"), bytes.indexOf("ASDFGHJKL"));
        ASSERT_GE(at, 0);
        // Replaces the third letter, E or D, without changing any length, so the structure around
        // the value stays whole. The byte 0xff cannot occur in valid UTF-8, which is what makes
        // the value detectable at all.
        bytes[at + 2] = '\xff';
        writeBytes(file, bytes);
    }
    const auto before = folderBytes(dir.path());
    // Refused by the whole-file check, or read as an error: no file changes.
    EXPECT_FALSE(RecordDb::open(path).isOk());
    {
        auto db = RecordDb::open(path, ShareMode::Exclusive, OpenCheck::Header);
        ASSERT_TRUE(db.isOk());
        // The texts returned are of no interest. A failed read is kept in the handle's status, so
        // one check after both columns is enough.
        columnTexts(**db, f::Text);
        columnTexts(**db, f::Memo);
        EXPECT_FALSE((*db)->readStatus().isOk());
    }
    EXPECT_EQ(folderBytes(dir.path()), before);
}

// An exclusive open of links must be refused with the true reason. The last check keeps the
// message apart from the one for a pair in use by another program, which would send the user
// looking for a program that does not exist.
TEST_F(RecordFilesTest, ALinkedPairIsRefusedForExclusiveUseAsALink)
{
    TempDir elsewhere;
    const QString real = elsewhere.file(QStringLiteral("xdgj.kvf"));
    makePair(real, 2);
    // If the first link cannot be made, the system does not support them and the test is skipped.
    // Once it has worked, a failure of the second link is a real failure.
    if (!makeSymbolicLink(real, path))
        GTEST_SKIP() << "this system makes no symbolic links";
    ASSERT_TRUE(makeSymbolicLink(RecordDb::memoPathFor(real), memo));
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path, ShareMode::Exclusive);
    ASSERT_FALSE(db.isOk());
    EXPECT_TRUE(db.message().contains(QStringLiteral("链接"))) << db.message().toStdString();
    EXPECT_FALSE(db.message().contains(QStringLiteral("另一个程序"))) << db.message().toStdString();
}

// A record that cannot be read after the open is an error, not a blank record,
// and nothing is written from then on.
TEST_F(RecordFilesTest, ReadErrorsReachTheCallerAndStopWrites)
{
    // One row damages the files while the handle is open, the other before the open. In each,
    // recNo and field pick a value hit by the damage, and named is the file the error must blame.
    const struct {
        const char *what;
        std::function<void()> beforeOpen;
        std::function<void()> afterOpen;
        int recNo;
        int field;
        const char *named;
    } cases[] = {
        {"records destroyed behind a shared handle", [] {},
         [&] {
             QByteArray bytes = fileBytes(path);
             // Zeroes the second half and keeps the size, so the start of the file, with the
             // header and the first records, stays readable. Of 2000 records, number 1500 lies in
             // the destroyed part.
             bytes.replace(bytes.size() / 2, bytes.size() - bytes.size() / 2, QByteArray(bytes.size() - bytes.size() / 2, '\0'));
             bytes[27] = char(bytes[27] + 1); // the file change counter: other readers drop their caches
             writeBytes(path, bytes);
         },
         1500, f::Text, "xdgj.kvf"},
        {"memo text missing",
         [&] {
             sqlite3 *raw = nullptr;
             ASSERT_EQ(sqlite3_open(memo.toUtf8().constData(), &raw), SQLITE_OK);
             // Removes the memo text of record 2 and leaves the record itself in the main file, so
             // the main file refers to a text that is gone.
             EXPECT_EQ(sqlite3_exec(raw, "DELETE FROM memo WHERE id = 2", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(raw);
         },
         [] {}, 2, f::Memo, "xdgj.edt"},
    };
    for (const auto &c : cases) {
        makePair(path, 2000);
        c.beforeOpen();
        auto db = openDb(path, ShareMode::Shared);
        ASSERT_TRUE(db) << c.what;
        // Reading record 1 first shows that the handle was healthy, so the error found later comes
        // from the damaged record and not from the open.
        db->first();
        EXPECT_EQ(db->text(f::Text), QStringLiteral("r1")) << c.what;
        EXPECT_TRUE(db->readStatus().isOk()) << c.what;
        c.afterOpen();
        const auto before = folderBytes(dir.path());
        // Moving to the record succeeds even though its content cannot be read. The error appears
        // with the read, as an empty text plus a failed status, so callers must look at
        // readStatus() to tell it from a blank field.
        ASSERT_TRUE(db->go(c.recNo));
        EXPECT_TRUE(db->text(c.field).isEmpty()) << c.what;
        ASSERT_FALSE(db->readStatus().isOk()) << c.what;
        EXPECT_EQ(db->readStatus().code(), StatusCode::Damaged) << c.what;
        EXPECT_TRUE(db->readStatus().message().contains(QString::fromUtf8(c.named))) << c.what;
        // Goes back to record 1, which was readable before. The refusals that follow therefore
        // rest on the remembered error and not on where the handle stands.
        db->first();
        EXPECT_FALSE(db->modify({{f::Int32, 9}}).isOk()) << c.what;
        EXPECT_FALSE(db->add().isOk()) << c.what;
        RecordDb::Transaction t(*db);
        EXPECT_FALSE(t.status().isOk()) << c.what;
        EXPECT_EQ(folderBytes(dir.path()), before) << c.what;
    }
}

// A stored value of another form than its field's (written by some other tool) is
// a read error whichever way it is read, never an empty value to compute with.
TEST_F(RecordFilesTest, AValueOfTheWrongTypeIsAReadErrorHoweverItIsRead)
{
    // stored is an SQL literal pasted into the UPDATE. The rows cover text, fractions, byte
    // strings and plain integers in fields of another type, and also a value of the right kind but
    // too large: 10000000000 is an integer to SQLite, but beyond 2147483647, the most an Int32 can
    // hold.
    const struct {
        int field;
        const char *stored;
        const char *named;
    } cases[] = {
        {f::Int32, "'abc'", "“i”中存放的不是整数"},      {f::Int32, "2.5", "“i”中存放的不是整数"},
        {f::Int32, "10000000000", "“i”中存放的不是整数"}, {f::Int64, "x'01'", "“l”中存放的不是整数"},
        {f::Float, "'abc'", "“f”中存放的不是数值"},      {f::Float, "x'3f80'", "“f”中存放的不是数值"},
        {f::Date, "'2009-01-05'", "“d”中存放的不是日期"}, {f::Text, "42", "“名”中存放的不是文字"},
        {f::Bytes, "3.5", "“b”中存放的不是字节串"},       {f::Memo, "'abc'", "“m”中存放的不是备注"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " in field " + std::to_string(c.field));
        makePair(path, 3);
        // Columns are called "c" plus the field number, so field 4 with "2.5" would give UPDATE
        // records SET c4 = 2.5 WHERE id = 2. Row id 2 is the record that go(2) reaches below.
        const QByteArray sql = "UPDATE records SET c" + QByteArray::number(c.field) + " = " + c.stored + " WHERE id = 2";
        {
            sqlite3 *raw = nullptr;
            ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }
        // The raw UPDATE went around RecordDb. Resealing lets the opens below succeed, so the
        // error tested is the one raised by reading the value and not a refusal at the open.
        test::resealRecords(path);
        // As a number, a text and a value: each reader gets the field's empty value and the error.
        for (const auto &read : std::vector<std::function<void(RecordDb &)>>{
                 [&](RecordDb &db) { EXPECT_EQ(db.number(c.field), 0); },
                 [&](RecordDb &db) { db.text(c.field); },
                 [&](RecordDb &db) { db.value(c.field); },
                 [&](RecordDb &db) {
                     (void)db.scan({c.field}, [&](const RecordDb::ScanRow &row) {
                         // Index 0 is the position in the list of requested fields, which holds
                         // only c.field; it is not a field number. Returning true keeps the scan
                         // going, so it gets past record 1 to the bad record 2.
                         row.number(0);
                         row.text(0);
                         row.date(0);
                         return true;
                     });
                 }}) {
            // Each reader needs its own handle: the error stays with a handle once met, so a
            // shared one would let the first reader hide that a later one missed it.
            auto db = openDb(path, ShareMode::Shared);
            ASSERT_TRUE(db);
            ASSERT_TRUE(db->go(2));
            read(*db);
            ASSERT_FALSE(db->readStatus().isOk());
            EXPECT_TRUE(db->readStatus().message().contains(QString::fromUtf8(c.named)))
                << db->readStatus().message().toStdString();
            EXPECT_TRUE(db->readStatus().message().contains(path));
            // One bad read blocks writes on this handle, including writes to a field other than
            // the bad one.
            EXPECT_FALSE(db->modify({{f::Text, QStringLiteral("x")}}).isOk());
        }
        // A new handle again, to show that reading through all records finds the bad value without
        // being told the field.
        auto db = openDb(path, ShareMode::Shared);
        ASSERT_TRUE(db);
        EXPECT_FALSE(db->readEveryRecord().isOk());
    }
}

// A read error inside a transaction means the commit could rest on a value that
// was never read: the commit is refused and everything rolls back.
TEST_F(RecordFilesTest, AReadErrorInsideATransactionRefusesTheCommit)
{
    makePair(path, 3);
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(memo.toUtf8().constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "DELETE FROM memo WHERE id = 3", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    // Taken after the memo text was deleted, so it is the state the rollback must bring back byte
    // for byte.
    const auto before = folderBytes(dir.path());
    auto db = openDb(path);
    ASSERT_TRUE(db);
    {
        RecordDb::Transaction t(*db);
        ASSERT_TRUE(t.status().isOk());
        db->go(1);
        // A valid change comes first, so there is something to roll back. The bad read that
        // follows is on another record, which shows that the refusal covers the whole transaction.
        ASSERT_TRUE(db->modify({{f::Int32, 9}}).isOk());
        db->go(3);
        EXPECT_TRUE(db->text(f::Memo).isEmpty());
        const Status committed = t.commit();
        ASSERT_FALSE(committed.isOk());
        EXPECT_TRUE(committed.message().contains(QStringLiteral("xdgj.edt"))) << committed.message().toStdString();
    }
    // The transaction refers to the database, so its block has to end before the handle is
    // released. Closing first also means that a journal file left behind would show up in the
    // comparison.
    db.reset();
    EXPECT_EQ(folderBytes(dir.path()), before);
}

// Both pairs are sound and have the same fields and number of records, so only the link between
// main and memo file can give the mismatch away.
TEST_F(RecordFilesTest, ForeignMemoFileIsNamedInTheError)
{
    makePair(path, 1);
    makePair(dir.file(QStringLiteral("b.kvf")), 1);
    // QFile::copy does not overwrite an existing file, so the old memo has to go first.
    QFile::remove(memo);
    ASSERT_TRUE(QFile::copy(dir.file(QStringLiteral("b.edt")), memo));
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path);
    ASSERT_FALSE(db.isOk());
    EXPECT_TRUE(db.message().contains(QStringLiteral("不配套"))) << db.message().toStdString();
}

TEST_F(RecordFilesTest, MissingFilesAreNeverCreated)
{
    // SQLite creates a missing database by default when it opens one. This test holds the open to
    // refusing instead, with both files missing, then with only the memo missing, then with only
    // the main file missing.
    Result<std::unique_ptr<RecordDb>> db = RecordDb::open(path);
    EXPECT_FALSE(db.isOk());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(memo));

    makePair(path, 1);
    ASSERT_TRUE(QFile::remove(memo));
    db = RecordDb::open(path);
    EXPECT_FALSE(db.isOk());
    EXPECT_TRUE(db.message().contains(QStringLiteral("xdgj.edt"))) << db.message().toStdString();
    EXPECT_FALSE(QFile::exists(memo));

    // Leaves a lone file under the memo's name. The listing at the end shows that the failed open
    // added nothing beside it.
    ASSERT_TRUE(QFile::rename(path, memo));
    db = RecordDb::open(path);
    EXPECT_FALSE(db.isOk());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"xdgj.edt"}));
}

// The creation time has to come from the content of the pair, since a copy gets new file times.
// The copy also has a new base name, so main and memo must still be accepted as a pair when both
// are renamed alike.
TEST_F(RecordFilesTest, FileSystemCopyKeepsCreationTimeAndRecords)
{
    makePair(path, 4);
    const QString copy = dir.file(QStringLiteral("备份.kvf"));
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(QFile::copy(memo, dir.file(QStringLiteral("备份.edt"))));
    auto db = openDb(copy);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->created(), createdTime());
    EXPECT_EQ(columnTexts(*db, f::Memo), QStringList({"m1", "m2", "m3", "m4"}));
}

TEST_F(RecordFilesTest, ExclusiveUseShutsOutEveryOtherOpen)
{
    makePair(path, 3);
    {
        // The inner block sets how long the exclusive hold lasts: the same open is refused inside
        // it and must succeed right after it. Both handles live in one process, so the exclusion
        // has to work between handles and not just between processes.
        auto first = openDb(path, ShareMode::Exclusive);
        ASSERT_TRUE(first);
        for (ShareMode mode : {ShareMode::Shared, ShareMode::Exclusive}) {
            Result<std::unique_ptr<RecordDb>> second = RecordDb::open(path, mode);
            ASSERT_FALSE(second.isOk());
            EXPECT_TRUE(second.message().contains(QStringLiteral("正被另一个程序使用"))) << second.message().toStdString();
        }
        // The holder goes on working.
        first->go(2);
        ASSERT_TRUE(first->modify({{f::Text, QStringLiteral("改")}}).isOk());
    }
    auto again = openDb(path, ShareMode::Exclusive);
    ASSERT_TRUE(again);
    EXPECT_EQ(columnTexts(*again, f::Text), QStringList({"r1", "改", "r3"}));
}

TEST_F(RecordFilesTest, SharedOpensLiveSideBySide)
{
    makePair(path, 2);
    auto a = openDb(path, ShareMode::Shared);
    auto b = openDb(path, ShareMode::Shared);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->recordCount(), 2);
}

TEST_F(RecordFilesTest, AnExclusiveOpenIsRefusedWhileAnotherHandleWritesAndLeavesItsWorkAlone)
{
    makePair(path, 3);
    auto writer = openDb(path, ShareMode::Shared);
    ASSERT_TRUE(writer);
    // The open transaction with an uncommitted change is what the exclusive opens must run into.
    ASSERT_TRUE(writer->beginTransaction().isOk());
    writer->go(1);
    ASSERT_TRUE(writer->modify({{f::Text, QStringLiteral("改")}}).isOk());
    // The whole-file check reads beside the writer; the lock it takes after is refused.
    for (OpenCheck check : {OpenCheck::Integrity, OpenCheck::Header}) {
        SCOPED_TRACE(int(check));
        Result<std::unique_ptr<RecordDb>> exclusive = RecordDb::open(path, ShareMode::Exclusive, check);
        EXPECT_FALSE(exclusive.isOk());
        // The code must say Locked, so that a caller can tell a busy pair from a damaged one.
        EXPECT_EQ(exclusive.code(), StatusCode::Locked) << exclusive.message().toStdString();
    }
    // That the commit still succeeds shows the refused opens did not disturb the writer's lock or
    // its change. The writer is then released, because the exclusive open below needs the pair for
    // itself.
    ASSERT_TRUE(writer->commit().isOk());
    writer.reset();
    auto db = openDb(path, ShareMode::Exclusive);
    ASSERT_TRUE(db);
    EXPECT_EQ(columnTexts(*db, f::Text), QStringList({"改", "r2", "r3"}));
}

TEST_F(RecordFilesTest, ReplacePairPutsTheNewPairInPlace)
{
    makePair(path, 3);
    const QString tep = dir.file(QStringLiteral("tep.kvf"));
    makePair(tep, 5);
    ASSERT_TRUE(replacePair(tep, path).isOk());
    // The exact listing proves more than the record count: the incoming files were moved and not
    // copied, and no intent file is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"xdgj.edt", "xdgj.kvf"}));
    auto db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 5);
    EXPECT_EQ(columnTexts(*db, f::Memo).last(), QStringLiteral("m5"));
}

TEST_F(RecordFilesTest, ReplacePairRefusesBadArguments)
{
    makePair(path, 1);
    // The arguments refused are the target itself, a pair in another folder and a pair that does
    // not exist. An intent holds a bare file name, so it could not point to another folder. The
    // live pair must come through all three with its one record.
    EXPECT_FALSE(replacePair(path, path).isOk());
    TempDir elsewhere;
    const QString far = elsewhere.file(QStringLiteral("tep.kvf"));
    makePair(far, 1);
    EXPECT_FALSE(replacePair(far, path).isOk());
    EXPECT_FALSE(replacePair(dir.file(QStringLiteral("missing.kvf")), path).isOk());
    auto db = openDb(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->recordCount(), 1);
}

// A swap that could not be finished would leave an intent that blocks every open:
// it is refused before the intent is written.
TEST_F(RecordFilesTest, ReplacePairWritesNoIntentItCannotFinish)
{
    const QString tep = dir.file(QStringLiteral("tep.kvf"));
    const struct {
        const char *what;
        std::function<std::unique_ptr<RecordDb>()> prepare; // a handle held during the swap, if any
    } cases[] = {
        {"live pair in use", [&] { makePair(tep, 5); return openDb(path); }},
        {"incoming pair of other fields",
         [&] {
             // EXPECT is needed here, since a failing ASSERT returns without a value and this
             // function has to return a handle. The null handle means nothing is held during the
             // swap.
             EXPECT_TRUE(RecordDb::create(tep, {{QStringLiteral("名"), FieldType::Text, 30}}, createdTime()).isOk());
             return std::unique_ptr<RecordDb>();
         }},
    };
    for (const auto &c : cases) {
        makePair(path, 3);
        auto held = c.prepare();
        EXPECT_FALSE(replacePair(tep, path).isOk()) << c.what;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".swap"))) << c.what;
        // Gives up the handle before the pair is opened again, so the old content is checked
        // without a second user of the files.
        held.reset();
        auto db = openDb(path);
        ASSERT_TRUE(db) << c.what;
        EXPECT_EQ(db->recordCount(), 3) << c.what;
    }
}

// A swap interrupted at any step is finished by the next open of the target.
TEST_F(RecordFilesTest, NextOpenFinishesAnInterruptedSwap)
{
    const QString tep = dir.file(QStringLiteral("tep.kvf"));
    const QString tepMemo = dir.file(QStringLiteral("tep.edt"));
    const QString intent = path + QStringLiteral(".swap");
    // The states follow the order of a swap: intent written, main file renamed, memo file renamed,
    // intent removed. A change of that order needs matching rows here. Each rename is preceded by
    // a removal because QFile::rename does not replace an existing file.
    const struct {
        const char *state;
        std::function<void()> interrupt;
    } cases[] = {
        {"intent written, nothing renamed", [] {}},
        {"main file renamed, memo file not", [&] { ASSERT_TRUE(QFile::remove(path) && QFile::rename(tep, path)); }},
        {"both renamed, intent left",
         [&] { ASSERT_TRUE(QFile::remove(path) && QFile::rename(tep, path) && QFile::remove(memo) && QFile::rename(tepMemo, memo)); }},
    };
    for (const auto &c : cases) {
        makePair(path, 3);
        makePair(tep, 7);
        writeBytes(intent, "tep.kvf");
        // SQLite looks for a journal under the main file's name with "-journal" added. One from
        // the old pair must not be applied to the new main file, so finishing the swap has to get
        // rid of it; the listing at the end checks that.
        writeBytes(path + QStringLiteral("-journal"), randomBytes(512)); // left by the old pair
        c.interrupt();
        auto db = openDb(path);
        ASSERT_TRUE(db) << c.state;
        // Seven records mean the incoming pair won; three would mean the old pair was opened. The
        // memo texts are compared as well, since a half-finished swap could join the new main file
        // to the old memo file.
        EXPECT_EQ(db->recordCount(), 7) << c.state;
        EXPECT_EQ(columnTexts(*db, f::Memo), QStringList({"m1", "m2", "m3", "m4", "m5", "m6", "m7"})) << c.state;
        // The handle is closed before the listing, so files SQLite may keep beside an open
        // database do not count.
        db.reset();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"xdgj.edt", "xdgj.kvf"})) << c.state;
    }
}

TEST_F(RecordFilesTest, AnUnreadableSwapIntentStopsTheOpen)
{
    makePair(path, 1);
    // A name that leaves the folder, the target's own name and an empty file: none of them names a
    // usable incoming pair. The open must fail instead of ignoring the intent, and the live main
    // file must still be there afterwards.
    for (const QByteArray &content : {QByteArray("../x.kvf"), QByteArray("xdgj.kvf"), QByteArray()}) {
        writeBytes(path + QStringLiteral(".swap"), content);
        EXPECT_FALSE(RecordDb::open(path).isOk()) << content.constData();
    }
    ASSERT_TRUE(QFile::exists(path));
}

} // namespace
