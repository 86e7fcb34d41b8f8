// Pairs that arrive from outside (a floppy written by another tool, a backup from
// another office) and are not the program's own: each is refused wherever a pair
// comes in (the floppy import, the restore, the undo's backup check, the open
// of the live pair), with a message naming the file and what is wrong, and
// nothing changes.
#include "backup/floppy.h"
#include "backup/ondemandbackup.h"
#include "backup/restore.h"
#include "billing/paymentbackup.h"
#include "billing/paymentposting.h"
#include "billing/undopayment.h"

#include "backup/backupfixture.h"
#include "backup/backupsummary.h"
#include "support/rawsql.h"
#include "support/tempdir.h"

using namespace vendrel;

namespace {

// Which file of the pair is damaged, and so which path the refusal has to name.
enum class Spoiled { Main, Memo };
// What opening the live pair does with it: a foreign schema or file is refused at
// once; values are checked as they are read, and free pages are the program's
// own after deletions.
enum class LiveOpen { Refused, ReadError, Opens };

// One way of damaging a pair, run through each of the four tests below. A row that leaves out live
// expects the open of the live pair to refuse it.
struct Hostile {
    const char *what;
    Spoiled file;
    std::function<void(const QString &path)> spoil; // path: the spoiled file
    QString item;                                   // part of every refusal
    LiveOpen live = LiveOpen::Refused;
};

// The caller picks the mode because the rows need both: Append leaves the database whole and adds
// bytes after it, Truncate replaces it.
void writeBytes(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(mode));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void sql(const QString &path, const char *statements)
{
    test::runSql(path, statements);
}

// 张三's name as stored (GBK), for SQL: the household of every pair and of the payment backup.
const QByteArray kZhangSan = "x'D5C5C8FD'";

// Built once and shared by the tests. Rows that change a stored value reseal the file afterwards,
// so that the refusal comes from the check of the value, with its own message, and not from a seal
// that no longer fits.
const std::vector<Hostile> &hostilePairs()
{
    static const std::vector<Hostile> pairs{
        {"trigger deleting the other households", Spoiled::Main,
         [](const QString &p) {
             // One update is enough to lose the data: changing household 5 would delete the
             // records with ids 2, 3, 4, 6 and up, and keep only 1 and 5.
             sql(p, "CREATE TRIGGER wipe AFTER UPDATE ON records BEGIN DELETE FROM records WHERE id<>NEW.id AND id>1; END");
         },
         QStringLiteral("触发器“wipe”")},
        {"trigger in the memo file rewriting every log", Spoiled::Memo,
         [](const QString &p) { sql(p, "CREATE TRIGGER rewrite AFTER UPDATE ON memo BEGIN UPDATE memo SET text = NEW.text; END"); },
         QStringLiteral("触发器“rewrite”")},
        {"trigger refusing every change", Spoiled::Main,
         [](const QString &p) { sql(p, "CREATE TRIGGER nope BEFORE UPDATE ON records BEGIN SELECT RAISE(ABORT, 'nope'); END"); },
         QStringLiteral("触发器“nope”")},
        {"a journal of another shape", Spoiled::Main, [](const QString &p) { sql(p, "CREATE TABLE journal(x)"); },
         QStringLiteral("表“journal”的结构与本系统的不同")},
        {"a trigger on the journal", Spoiled::Main,
         [](const QString &p) {
             // This table lacks the journal's columns too, but the refusal has to name the
             // trigger, the part that would delete records when an entry is written.
             sql(p, "CREATE TABLE journal(id INTEGER PRIMARY KEY); CREATE TRIGGER j AFTER INSERT ON journal BEGIN DELETE FROM records; END");
         },
         QStringLiteral("触发器“j”")},
        {"a view", Spoiled::Main, [](const QString &p) { sql(p, "CREATE VIEW v AS SELECT * FROM records"); },
         QStringLiteral("视图“v”")},
        {"an extra table", Spoiled::Main, [](const QString &p) { sql(p, "CREATE TABLE extra(x)"); },
         QStringLiteral("表“extra”")},
        {"an extra table in the memo file", Spoiled::Memo, [](const QString &p) { sql(p, "CREATE TABLE extra(x)"); },
         QStringLiteral("表“extra”")},
        {"an extra index", Spoiled::Main, [](const QString &p) { sql(p, "CREATE INDEX extra ON records(c2)"); },
         QStringLiteral("索引“extra”")},
        {"an index under a name of the program's on another column", Spoiled::Main,
         [](const QString &p) { sql(p, "CREATE INDEX records_c2 ON records(c3)"); },
         QStringLiteral("索引“records_c2”的结构与本系统的不同")},
        {"records is a view with INSTEAD OF triggers", Spoiled::Main,
         [](const QString &p) {
             // The view answers under the old table's name and its trigger accepts updates, so
             // reading and writing would seem to work while only c7 is really stored.
             sql(p, "ALTER TABLE records RENAME TO r2; CREATE VIEW records AS SELECT * FROM r2;"
                    "CREATE TRIGGER ins INSTEAD OF UPDATE ON records BEGIN UPDATE r2 SET c7 = NEW.c7 WHERE id = OLD.id; END");
         },
         QStringLiteral("视图“records”")},
        {"a column more in records", Spoiled::Main, [](const QString &p) { sql(p, "ALTER TABLE records ADD COLUMN c19"); },
         QStringLiteral("表“records”的结构与本系统的不同")},
        {"memo texts deleted", Spoiled::Memo, [](const QString &p) { sql(p, "DELETE FROM memo"); },
         QStringLiteral("文件已损坏或不是本系统的数据库"), LiveOpen::ReadError},
        {"a memo text that is no GBK", Spoiled::Memo,
         [](const QString &p) {
             // 41 is the letter A, and c8 is the first byte of a two-byte GBK character whose
             // second byte is absent, so the text ends in the middle of a character.
             sql(p, "UPDATE memo SET text = CAST(x'41c8' AS BLOB) WHERE id = (SELECT min(id) FROM memo)");
             test::resealMemo(p);
         },
         QStringLiteral("不是有效的GBK文字"), LiveOpen::ReadError},
        {"two fields sharing one memo text", Spoiled::Main,
         [](const QString &p) {
             // c16 is given the memo reference that c10 holds, so two fields of one record point
             // at the same text. The condition picks a record that has a reference to copy.
             sql(p, "UPDATE records SET c16 = c10 WHERE id = (SELECT min(id) FROM records WHERE c10 IS NOT NULL)");
             test::resealRecords(p);
         },
         QStringLiteral("指向同一段备注内容"), LiveOpen::ReadError},
        {"text in the arrears field", Spoiled::Main,
         [](const QString &p) {
             // The bad value sits in the last record, so a check that stops after the first few
             // would miss it.
             sql(p, "UPDATE records SET c7 = 'abc' WHERE id = (SELECT max(id) FROM records)");
             test::resealRecords(p);
         },
         QStringLiteral("“欠费金额”中存放的不是数值"), LiveOpen::ReadError},
        {"a paid-until in the year 9", Spoiled::Main,
         [](const QString &p) {
             // Dates are stored as milliseconds counted from Julian day 0. 1 January of year 9 is
             // day 1724348, which times 86400000 gives 148983667200000: a valid number and a valid
             // date, refused only for its range.
             const QByteArray year9 = QByteArray::number(QDate(9, 1, 1).toJulianDay() * 86400000LL);
             sql(p, ("UPDATE records SET c6 = " + year9 + " WHERE c1 = " + kZhangSan).constData());
             test::resealRecords(p);
         },
         QStringLiteral("（张三）的“收视结止”是9年1月1日，不在1900年至2199年之间"), LiveOpen::ReadError},
        {"arrears of 1e39", Spoiled::Main,
         [](const QString &p) {
             // A proper number, so the type check lets it through; what refuses it is the limit of
             // 131072 yuan on one amount.
             sql(p, ("UPDATE records SET c7 = 1e39 WHERE c1 = " + kZhangSan).constData());
             test::resealRecords(p);
         },
         QStringLiteral("（张三）的“欠费金额”超出了一项金额最多能存的131072元"), LiveOpen::ReadError},
        {"arrears typed as text", Spoiled::Main, [](const QString &p) { sql(p, "UPDATE fields SET type = 10 WHERE no = 7"); },
         QStringLiteral("第7个字段“欠费金额”")},
        {"a longer name field", Spoiled::Main, [](const QString &p) { sql(p, "UPDATE fields SET maxlen = 200 WHERE no = 1"); },
         QStringLiteral("第1个字段“用户名称”")},
        {"pages added after the database", Spoiled::Main, [](const QString &p) { writeBytes(p, QByteArray(65536, '\0'), QIODevice::Append); },
         QStringLiteral("文件末尾多出了 65536 字节")},
        {"padded with free pages", Spoiled::Memo,
         [](const QString &p) {
             // SQLite keeps the pages of a deleted row in the file, so about 3 MB of free pages
             // remain while the contents are the same as before. An incoming pair is refused for
             // that, but the live one must open.
             sql(p, "INSERT INTO memo(id, text) VALUES(999999, zeroblob(3000000)); DELETE FROM memo WHERE id = 999999");
         },
         QStringLiteral("没有用到的空白"), LiveOpen::Opens},
        {"a file of zeros", Spoiled::Main, [](const QString &p) { writeBytes(p, QByteArray(65536, '\0'), QIODevice::WriteOnly | QIODevice::Truncate); },
         QStringLiteral("文件已损坏或不是本系统的数据库")},
    };
    return pairs;
}

// Used both to choose the file to damage and to say which path the message must contain, so the
// two cannot drift apart.
QString spoiledFile(const Hostile &h, const QString &mainPath)
{
    return h.file == Spoiled::Main ? mainPath : RecordDb::memoPathFor(mainPath);
}

// The operator has to learn both the file and the fault. EXPECT reports the two separately when
// both are absent.
void expectNames(const QString &message, const QString &file, const Hostile &h)
{
    EXPECT_TRUE(message.contains(file)) << h.what << ": " << message.toStdString();
    EXPECT_TRUE(message.contains(h.item)) << h.what << ": " << message.toStdString();
}

// A new fixture for each row, since the damage done to one pair must not reach the next row.
TEST(HostilePairs, TheFloppyImportRefusesEachAndChangesNothing)
{
    for (const Hostile &h : hostilePairs()) {
        SCOPED_TRACE(h.what);
        test::BackupFixture f;
        const QStringList records = f.records(f.db());
        ASSERT_TRUE(exportToFloppy(f.db(), f.files, f.prompts, f.services.locations, f.clock.now()).isOk());
        h.spoil(spoiledFile(h, f.onDrive(files::kSubscribers)));
        // Snapshot taken after the damage, so any difference found later was made by the import.
        const auto program = f.treeBytes(f.dir.path());

        const ImportOutcome outcome = importFromFloppy(*f.office, f.files, f.services.locations, f.clock.now(), f.opener());
        EXPECT_FALSE(outcome.imported.isOk());
        EXPECT_TRUE(outcome.message.startsWith(kFloppyImportFailed)) << outcome.message.toStdString();
        expectNames(outcome.message, spoiledFile(h, f.onDrive(files::kSubscribers)), h);
        EXPECT_TRUE(outcome.reopened.isOk());
        EXPECT_EQ(f.treeBytes(f.dir.path()), program) << "the program folder is byte-identical";
        EXPECT_EQ(f.records(f.db()), records);
    }
}

TEST(HostilePairs, TheRestoreRefusesEachAndChangesNothing)
{
    for (const Hostile &h : hostilePairs()) {
        SCOPED_TRACE(h.what);
        test::BackupFixture f;
        const QStringList records = f.records(f.db());
        // The backup is made from a sound office and damaged afterwards, so the live pair stays
        // good and its records can be compared at the end.
        const BackupOutcome backedUp = backUpNow(*f.office, f.files, f.services.locations, f.clock.now(), f.opener());
        ASSERT_TRUE(backedUp.copies.isOk()) << backedUp.copies.message().toStdString();
        const QString backupMain = f.backupFile(files::kSubscribers);
        h.spoil(spoiledFile(h, backupMain));
        // As a backup without a summary (an older one): the intake's own checks must refuse it.
        ASSERT_TRUE(QFile::remove(summaryPathFor(backupMain)));
        const auto program = f.treeBytes(f.dir.path());

        const std::vector<FoundBackup> found = findBackups(f.files, f.services.locations);
        // Other kinds of backup may be listed as well; the one to restore is the on-demand backup
        // made above.
        const auto listed = std::find_if(found.begin(), found.end(), [](const FoundBackup &b) { return b.kind == BackupKind::OnDemand; });
        ASSERT_NE(listed, found.end());
        // Listed as damaged or not, the backup chosen is checked whole again.
        FoundBackup chosen = *listed;
        // Clears what the listing may have found, so the restore cannot refuse on that alone and
        // has to examine the files itself.
        chosen.problem = {};
        // Filled in by the restore: the office must have its database open again even though the
        // restore was refused.
        Status reopened;
        const Result<RestoreDone> done = restoreBackup(*f.office, f.files, f.services.locations, chosen,
                                                      {QStringLiteral("管理员"), f.clock.now()}, f.opener(), reopened);
        EXPECT_FALSE(done.isOk());
        expectNames(done.message(), spoiledFile(h, backupMain), h);
        EXPECT_TRUE(reopened.isOk());
        EXPECT_EQ(f.treeBytes(f.dir.path()), program) << "the program folder is byte-identical";
        EXPECT_EQ(f.records(f.db()), records);
    }
}

// Checks the reader of payment backups first and then the undo command on top of it, which must
// pass on the reader's message unchanged.
TEST(HostilePairs, TheUndoRefusesEachAsAPaymentBackup)
{
    for (const Hostile &h : hostilePairs()) {
        SCOPED_TRACE(h.what);
        test::BackupFixture f;
        f.office->setCurrentRecord(2); // 张三, with a payment log
        RecordDb &db = f.office->atCurrent();
        const Result<SubscriberRecord> paid = readSubscriber(db);
        ASSERT_TRUE(paid.isOk());
        const QString backupDir = f.file(files::kPaymentBackupDir);
        ASSERT_TRUE(savePaymentBackup(f.files, backupDir, db, *paid, f.clock.now()).isOk());
        // The backup's path is derived from the subscriber's name, so it is worked out from the
        // record that was saved.
        const QString backup = paymentBackupPath(backupDir, paid->name);
        h.spoil(spoiledFile(h, backup));
        const auto program = f.treeBytes(f.dir.path());

        const Result<PaymentBackup> read = readPaymentBackup(backup);
        ASSERT_FALSE(read.isOk());
        expectNames(read.message(), spoiledFile(h, backup), h);

        // The undo command tells the operator the same and restores nothing.
        f.prompts.expectQuestion(undoQuestion(f.files.modified(backup), paid->name), true, kUndoQuestionTitle);
        f.prompts.expectMessage(read.message(), PromptIcon::Warning);
        EXPECT_FALSE(undoPayment(f.office->atCurrent(), PaymentDesk::of(f.services, f.office->settings())));
        f.prompts.verify();
        EXPECT_EQ(f.treeBytes(f.dir.path()), program) << "nothing changed";
    }
}

// The expected result depends on the row: refused at open, opened but failing on reading, or fully
// usable. In each case the files on disk must stay as they were.
TEST(HostilePairs, TheLivePairIsRefusedAtOpenOrAtTheFirstRead)
{
    for (const Hostile &h : hostilePairs()) {
        SCOPED_TRACE(h.what);
        test::BackupFixture f;
        // The pair is tried in a folder of its own, because the fixture's office still has its own
        // pair open.
        test::TempDir office;
        const QString live = office.file(files::kSubscribers);
        ASSERT_TRUE(f.db().copyTo(live, f.clock.now()).isOk());
        {
            // As the program leaves it: opened once, with its name index.
            ASSERT_TRUE(openSubscriberDatabase(f.files, live, f.clock.now()).isOk());
        }
        // Damage comes after the first open, so whatever that open adds to the pair is already
        // there and the second one has nothing left to write.
        h.spoil(spoiledFile(h, live));
        const auto files = f.treeBytes(office.path());

        Result<std::unique_ptr<RecordDb>> opened = openSubscriberDatabase(f.files, live, f.clock.now());
        switch (h.live) {
        case LiveOpen::Refused:
            ASSERT_FALSE(opened.isOk());
            expectNames(opened.message(), spoiledFile(h, live), h);
            break;
        case LiveOpen::ReadError: {
            ASSERT_TRUE(opened.isOk()) << opened.message().toStdString();
            RecordDb &db = **opened;
            // Opening does not look at stored values; going through the records brings the bad one
            // to light.
            const Status read = db.readEveryRecord();
            ASSERT_FALSE(read.isOk());
            expectNames(read.message(), spoiledFile(h, live), h);
            // Record 2 need not be the damaged one: in the row with text in the arrears field the
            // bad value is in the last record, and the change here must still fail.
            db.go(2);
            EXPECT_FALSE(db.modify({{sub::Arrears, 1.0}}).isOk()) << "nothing is written after a value that could not be read";
            break;
        }
        case LiveOpen::Opens:
            ASSERT_TRUE(opened.isOk()) << opened.message().toStdString();
            EXPECT_TRUE((*opened)->readEveryRecord().isOk());
            break;
        }
        // Closes the database first, so the comparison also covers anything written on closing.
        opened = Status();
        EXPECT_EQ(f.treeBytes(office.path()), files) << "the files are left as they were";
    }
}

} // namespace
