/*
 * Checks where a household's payment backup is stored and what it holds. The first tests look at
 * paymentBackupFileName() alone, which turns a subscriber's name into a file name; the others call
 * savePaymentBackup() on the payment fixture's database and mostly open the result through
 * RecordDb to read it back. The path is made from the folder and the name without the user number,
 * so households that share a name share a file. A save must also cope with what an earlier one
 * left there, whole or damaged.
 */
#include "billing/paymentbackup.h"

#include "billing/paymentfixture.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>

using namespace vendrel;

namespace {

TEST(PaymentBackupName, EscapesWhatAFileNameCannotCarry)
{
    // An escaped character becomes % and its code in four hex digits, so a backslash is %005C and
    // the name can no longer act as a path. A name of nothing but two dots is escaped whole, while
    // the dot in 李.四 stays, as do the dots beside the escaped slashes.
    const struct {
        QString name;
        QString file;
    } cases[] = {
        {QStringLiteral("张三"), QStringLiteral("张三xdgj.kvf")},
        {QStringLiteral("..\\..\\9"), QStringLiteral("..%005C..%005C9xdgj.kvf")},
        {QStringLiteral("../../9"), QStringLiteral("..%002F..%002F9xdgj.kvf")},
        {QStringLiteral(".."), QStringLiteral("%002E%002Exdgj.kvf")},
        {QStringLiteral("李.四"), QStringLiteral("李.四xdgj.kvf")},
        {QStringLiteral("1:2*3?\"<>|"), QStringLiteral("1%003A2%002A3%003F%0022%003C%003E%007Cxdgj.kvf")},
        {QStringLiteral("50%"), QStringLiteral("50%0025xdgj.kvf")},
        {QStringLiteral("王\t五"), QStringLiteral("王%0009五xdgj.kvf")},
        // Letters with case, which Windows does not tell apart, and with them device names.
        {QStringLiteral("Ab"), QStringLiteral("%0041%0062xdgj.kvf")},
        {QStringLiteral("张三Ａ"), QStringLiteral("张三%FF21xdgj.kvf")},
        {QStringLiteral("CON."), QStringLiteral("%0043%004F%004E.xdgj.kvf")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(paymentBackupFileName(c.name), c.file) << c.name.toStdString();
    // The escape mark is escaped too, so a name that looks escaped keeps a file of its own.
    EXPECT_NE(paymentBackupFileName(QStringLiteral("a/b")), paymentBackupFileName(QStringLiteral("a%002Fb")));
}

TEST(PaymentBackupName, NamesThatWindowsWouldNotTellApartGetFilesOfTheirOwn)
{
    // Ab, ab and AB would be one file to a comparison without case, and CON. would join CON once
    // its last dot is dropped. The full-width and Greek letters show that case matters beyond
    // ASCII too.
    const QStringList names{QStringLiteral("Ab"),  QStringLiteral("ab"),   QStringLiteral("AB"),
                            QStringLiteral("ａ"),  QStringLiteral("Ａ"),   QStringLiteral("CON"),
                            QStringLiteral("CON."), QStringLiteral("con"), QStringLiteral("Σσ"),
                            QStringLiteral("σΣ")};
    QStringList files; // as Windows compares them: without case, trailing dots and blanks dropped
    for (const QString &name : names) {
        QString file = paymentBackupFileName(name).toUpper();
        while (file.endsWith(QLatin1Char('.')) || file.endsWith(QLatin1Char(' ')))
            file.chop(1);
        files << file;
    }
    // Two names with the same file would leave fewer entries than there are names, so equal counts
    // mean no clash.
    files.removeDuplicates();
    EXPECT_EQ(files.size(), names.size()) << files.join(QLatin1Char(' ')).toStdString();
}

// Lists what lies below root as relative paths, with folders and hidden entries included so that
// stray leftovers show. Sorted because QDirIterator promises no order and the caller compares
// whole lists.
QStringList allFiles(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

TEST(PaymentBackup, HoldsTheRecordsOfThatNameAndNumberInsideTheBackupFolder)
{
    test::PaymentFixture f;
    // A program directory inside a folder of its own, to see nothing lands beside it.
    const QString before = QStringList(allFiles(f.dir.path())).join(QLatin1Char(','));
    const QString escaping = QStringLiteral("../../x");
    ASSERT_TRUE(f.db().go(test::PaymentFixture::kLi));
    // With the slashes kept, this household's backup would land two levels above the backup
    // folder.
    ASSERT_TRUE(f.db().modify({{sub::Name, escaping}}).isOk());
    // Has the name and number of record 2 but arrears of 7 instead of 25, which is how it is
    // recognised in the backup below.
    ASSERT_TRUE(f.db().add({{sub::Name, QStringLiteral("张三")}, {sub::UserNumber, QStringLiteral("001")},
                            {sub::Arrears, 7.0}})
                    .isOk());

    for (const int recNo : {test::PaymentFixture::kZhang, test::PaymentFixture::kLi}) {
        const SubscriberRecord record = f.record(recNo);
        ASSERT_TRUE(savePaymentBackup(f.files, f.backupDir(), f.db(), record, f.clock.now()).isOk());
    }

    QStringList added = allFiles(f.dir.path());
    for (const QString &file : before.split(QLatin1Char(','), Qt::SkipEmptyParts))
        added.removeAll(file);
    // One folder and two pairs are all that may be new. In the escaped name a slash is %002F and
    // the x is %0078, being a letter with case.
    EXPECT_EQ(added, (QStringList{QStringLiteral("交费备份"), QStringLiteral("交费备份/..%002F..%002F%0078xdgj.edt"),
                                  QStringLiteral("交费备份/..%002F..%002F%0078xdgj.kvf"), QStringLiteral("交费备份/张三xdgj.edt"),
                                  QStringLiteral("交费备份/张三xdgj.kvf")}));

    // Both households named 张三 with number 001, not the 张三 numbered 009.
    Result<std::unique_ptr<RecordDb>> backup = RecordDb::open(paymentBackupPath(f.backupDir(), QStringLiteral("张三")));
    ASSERT_TRUE(backup.isOk()) << backup.message().toStdString();
    ASSERT_TRUE(hasSubscriberLayout(**backup));
    ASSERT_EQ((*backup)->recordCount(), 2);
    (*backup)->go(1);
    // The backup keeps the order of the source: the fixture's household comes first, the one added
    // later second.
    EXPECT_EQ(*readSubscriber(**backup), f.record(test::PaymentFixture::kZhang));
    (*backup)->go(2);
    EXPECT_DOUBLE_EQ((*backup)->number(sub::Arrears), 7.0);
}

TEST(PaymentBackup, ANewBackupReplacesTheOldOne)
{
    test::PaymentFixture f;
    SubscriberRecord record = f.record(test::PaymentFixture::kZhang);
    ASSERT_TRUE(savePaymentBackup(f.files, f.backupDir(), f.db(), record, f.clock.now()).isOk());
    f.db().go(test::PaymentFixture::kZhang);
    // Tells the two saves apart: the first one stored arrears of 25, so reading 99 at the end
    // shows that the second took its place.
    ASSERT_TRUE(f.db().modify({{sub::Arrears, 99.0}}).isOk());
    // Read again because the earlier copy still holds the old arrears.
    record = f.record(test::PaymentFixture::kZhang);
    ASSERT_TRUE(savePaymentBackup(f.files, f.backupDir(), f.db(), record, f.clock.now()).isOk());

    Result<std::unique_ptr<RecordDb>> backup = RecordDb::open(paymentBackupPath(f.backupDir(), record.name));
    ASSERT_TRUE(backup.isOk());
    ASSERT_EQ((*backup)->recordCount(), 1);
    (*backup)->first();
    EXPECT_DOUBLE_EQ((*backup)->number(sub::Arrears), 99.0);
    // The two files are the pair for this one name; a working file left over from the replacement
    // would make three.
    EXPECT_EQ(QDir(f.backupDir()).entryList(QDir::Files).size(), 2) << "nothing else is left in the folder";
}

TEST(PaymentBackup, ABackupThatCannotBeOpenedIsMadeAnew)
{
    test::PaymentFixture f;
    const SubscriberRecord record = f.record(test::PaymentFixture::kZhang);
    const QString path = paymentBackupPath(f.backupDir(), record.name);
    const QString memo = RecordDb::memoPathFor(path);
    // Four kinds of damage: a main file that is no database, a missing memo file, a junk memo file
    // without its main file, and a proper database with one column instead of the subscriber
    // layout. The last one can be opened, so a check for opening alone would not catch it.
    const std::function<void()> spoil[] = {
        [&] { ASSERT_TRUE(f.files.writeAll(path, "not a database")); },
        [&] { ASSERT_TRUE(QFile::remove(memo)); },                        // the main file alone
        [&] { ASSERT_TRUE(QFile::remove(path) && QFile::remove(memo) && f.files.writeAll(memo, "x")); },
        [&] { ASSERT_TRUE(RecordDb::create(path, {{QStringLiteral("用户名称"), FieldType::Text, 20}}, f.clock.now()).isOk()); },
    };
    // Makes the first whole pair. Each later round starts from the pair saved in the round before,
    // so the removals find their files in place.
    ASSERT_TRUE(savePaymentBackup(f.files, f.backupDir(), f.db(), record, f.clock.now()).isOk());
    for (size_t i = 0; i < std::size(spoil); ++i) {
        spoil[i]();
        ASSERT_TRUE(savePaymentBackup(f.files, f.backupDir(), f.db(), record, f.clock.now()).isOk()) << i;
        Result<std::unique_ptr<RecordDb>> backup = RecordDb::open(path);
        ASSERT_TRUE(backup.isOk()) << backup.message().toStdString();
        ASSERT_EQ((*backup)->recordCount(), 1);
        (*backup)->first();
        EXPECT_EQ(*readSubscriber(**backup), record) << i;
    }
}

TEST(PaymentBackup, AFolderThatCannotBeMadeIsAnError)
{
    test::PaymentFixture f;
    // A plain file now has the folder's name, so the folder cannot be created and the save must
    // report that.
    ASSERT_TRUE(f.files.writeAll(f.backupDir(), "not a folder"));
    const SubscriberRecord record = f.record(test::PaymentFixture::kZhang);
    EXPECT_FALSE(savePaymentBackup(f.files, f.backupDir(), f.db(), record, f.clock.now()).isOk());
}

} // namespace
