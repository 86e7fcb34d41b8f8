/*
 * Checks what happens around a run of the program: opening or creating the subscriber database,
 * the main window's title, placement and tray texts, and the clean-up at the end. The database
 * tests work on real files in a temporary folder. They follow one rule: a missing or empty
 * database is given its system record, while files that cannot be used are refused with a message
 * and stay byte for byte as they were.
 */
#include "mainwindow/endofrun.h"
#include "mainwindow/mainframe.h"

#include "common/textconv.h"
#include "mainwindow/officefiles.h"
#include "storage/subscriberdb.h"
#include "subscribers/subscriberfixture.h"
#include "support/tempdir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// A fixed time, different from the billing date that writeSubscribers stores, so a test can tell
// which of the two a record got its date from.
const QDateTime kNow(QDate(2009, 1, 5), QTime(9, 30));

// A file that cannot be opened reads as empty. A missing file therefore compares equal before and
// after as long as nobody writes content into it.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SubscriberDatabase, CreatedWithTheSystemRecordWhenMissing)
{
    test::TempDir dir;
    LocalFileSystem fs;
    auto db = openSubscriberDatabase(fs, dir.file(files::kSubscribers), kNow);
    ASSERT_TRUE(db.isOk()) << db.message().toStdString();
    RecordDb &d = **db;
    // The system record is the only one in a new database; households come after it.
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_EQ(d.fieldCount(), sub::Count);
    EXPECT_EQ(d.created(), kNow);
    d.first();
    EXPECT_EQ(d.date(sub::Rollover), kNow);
    // Every other field holds its empty value.
    for (int k = 1; k <= sub::Count; ++k) {
        if (k == sub::Rollover)
            continue;
        switch (d.field(k).type) {
        case FieldType::DateTime: EXPECT_TRUE(isEmptyDate(d.date(k))) << k; break;
        case FieldType::Text:
        case FieldType::Memo: EXPECT_TRUE(d.text(k).isEmpty()) << k; break;
        default: EXPECT_EQ(d.number(k), 0.0) << k;
        }
    }
}

TEST(SubscriberDatabase, AnExistingDatabaseKeepsItsRecords)
{
    test::TempDir dir;
    test::writeSubscribers(dir.path(), {{QStringLiteral("张三"), QStringLiteral("东庄")}});
    LocalFileSystem fs;
    auto db = openSubscriberDatabase(fs, dir.file(files::kSubscribers), kNow);
    ASSERT_TRUE(db.isOk());
    // The system record and 张三 make two. A third would mean that a system record had been added to
    // a database that already had one.
    EXPECT_EQ((*db)->recordCount(), 2);
    (*db)->first();
    // The stored billing date must survive opening; kNow here would mean that the system record
    // had been overwritten.
    EXPECT_EQ((*db)->date(sub::Rollover), test::kSystemBillingDate);
}

TEST(SubscriberDatabase, AnEmptyDatabaseGetsTheSystemRecord)
{
    test::TempDir dir;
    const QString path = dir.file(files::kSubscribers);
    // The file is valid but has no records, and it is dated three days back so that its age can be
    // checked below.
    ASSERT_TRUE(RecordDb::create(path, subscriberFields(), kNow.addDays(-3)).isOk());
    LocalFileSystem fs;
    auto db = openSubscriberDatabase(fs, path, kNow);
    ASSERT_TRUE(db.isOk());
    ASSERT_EQ((*db)->recordCount(), 1);
    (*db)->first();
    EXPECT_EQ((*db)->date(sub::Rollover), kNow);
    // The old creation time proves that the record was added to the existing file and that the
    // file was not created anew.
    EXPECT_EQ((*db)->created(), kNow.addDays(-3));
}

TEST(SubscriberDatabase, IsHeldForExclusiveUse)
{
    test::TempDir dir;
    LocalFileSystem fs;
    // The result has to stay in scope: the database is held for as long as this object lives, and
    // the second open must fail during that time.
    auto first = openSubscriberDatabase(fs, dir.file(files::kSubscribers), kNow);
    ASSERT_TRUE(first.isOk());
    EXPECT_FALSE(RecordDb::open(dir.file(files::kSubscribers)).isOk());
}

TEST(SubscriberDatabase, UnreadableFilesAreReportedAndLeftAlone)
{
    struct Case {
        const char *what;
        std::function<void(const QString &dir)> prepare;
        const char *messagePart;
    };
    // WriteOnly empties an existing file first, so the bytes replace the old content. The file is
    // flushed and closed when the lambda ends, before the database is opened.
    const auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The cases must be told apart by their messages. A memo file on its own is not treated as a
    // missing database, since creating a new one would destroy the notes still in it. The last
    // case is a sound database with the wrong fields, so it opens but must still be refused.
    const Case cases[] = {
        {"damaged main file",
         [&](const QString &d) {
             test::writeSubscribers(d, {});
             writeFile(QDir(d).filePath(files::kSubscribers), QByteArray(3000, 'x'));
         },
         "用户数据库打不开"},
        {"memo file missing",
         [&](const QString &d) {
             test::writeSubscribers(d, {});
             QFile::remove(QDir(d).filePath(files::kSubscribersMemo));
         },
         "用户数据库打不开"},
        {"only the memo file left",
         [&](const QString &d) {
             test::writeSubscribers(d, {});
             QFile::remove(QDir(d).filePath(files::kSubscribers));
         },
         "只剩下备注文件 xdgj.edt"},
        {"a database of another layout",
         [&](const QString &d) {
             ASSERT_TRUE(RecordDb::create(QDir(d).filePath(files::kSubscribers), settingsFields(), kNow).isOk());
         },
         "不是本系统的用户数据库"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        c.prepare(dir.path());
        // Read after prepare has done its damage and before the open, so that any difference found
        // later comes from openSubscriberDatabase.
        const QByteArray mainBefore = fileBytes(dir.file(files::kSubscribers));
        const QByteArray memoBefore = fileBytes(dir.file(files::kSubscribersMemo));
        LocalFileSystem fs;
        auto db = openSubscriberDatabase(fs, dir.file(files::kSubscribers), kNow);
        ASSERT_FALSE(db.isOk());
        EXPECT_TRUE(db.message().contains(QString::fromUtf8(c.messagePart))) << db.message().toStdString();
        EXPECT_EQ(fileBytes(dir.file(files::kSubscribers)), mainBefore);
        EXPECT_EQ(fileBytes(dir.file(files::kSubscribersMemo)), memoBefore);
    }
}

TEST(SubscriberDatabase, CreationFailureHasItsMessage)
{
    test::TempDir dir;
    LocalFileSystem fs;
    // The parent folder does not exist, so the file is missing and cannot be created either. The
    // folder is not made on the fly; the user gets the creation message.
    auto db = openSubscriberDatabase(fs, dir.file("no-such-folder/xdgj.kvf"), kNow);
    ASSERT_FALSE(db.isOk());
    EXPECT_EQ(db.message(), QStringLiteral("创建数据库失败，请重试"));
}

TEST(MainFrame, TitleShowsTheUnitAndTheSystemBillingDate)
{
    // The title shows the date without its time. With no unit and an invalid date it still forms a
    // full title, using the text of the empty date.
    EXPECT_EQ(mainTitle(QStringLiteral("城关广电站"), QDateTime(QDate(2009, 1, 5), QTime(17, 0))),
              QStringLiteral("城关广电站Vendrel----当前系统计费至2009年1月5日"));
    EXPECT_EQ(mainTitle(QString(), QDateTime()), QStringLiteral("Vendrel----当前系统计费至100年1月1日"));
}

TEST(MainFrame, PlacementCutsTowardZero)
{
    // The margins are a tenth of the screen and the window eight tenths: 1366 gives 136.6 and
    // 1092.8, cut to 136 and 1092. Rounding would give 137 and 1093.
    const MainGeometry g = mainGeometry(QSize(1366, 768));
    EXPECT_EQ(g.window, QRect(136, 76, 1092, 614));
    EXPECT_EQ(refreshedDetailWidth(QSize(1366, 768)), 683);
    // Half of 1025 is 512.5, which is cut to 512 as well.
    EXPECT_EQ(refreshedDetailWidth(QSize(1025, 768)), 512);
    EXPECT_EQ(mainGeometry(QSize(1920, 1080)).window, QRect(192, 108, 1536, 864));
}

TEST(MainFrame, TrayBalloons)
{
    // The argument selects the direction: false gives the step that minimises, true the one that
    // does not, each with its own balloon.
    const TrayToggle down = trayToggle(false);
    EXPECT_TRUE(down.minimise);
    EXPECT_EQ(down.title, QStringLiteral("尊敬的用户您好"));
    EXPECT_EQ(down.text, QStringLiteral("--------请记住我在这儿"));
    const TrayToggle up = trayToggle(true);
    EXPECT_FALSE(up.minimise);
    EXPECT_EQ(up.title, QStringLiteral("尊敬的用户您好------温馨提示"));
    EXPECT_EQ(up.text, QStringLiteral("工作久了请注意休息,我会在这儿等您"));
}

TEST(EndOfRun, DeletesTheScratchLists)
{
    test::SubscriberFixture f;
    // Every scratch list is created first; otherwise the checks for deleted files would pass
    // without endRun doing anything.
    for (const QString &name : files::scratchLists())
        ASSERT_TRUE(RecordDb::create(f.file(name), subscriberFields(), kNow).isOk());

    endRun(f.services);

    // A list consists of a main file and a memo file, and both must go. The subscriber database in
    // the same folder must remain.
    for (const QString &name : files::scratchLists()) {
        EXPECT_FALSE(QFile::exists(f.file(name))) << name.toStdString();
        EXPECT_FALSE(QFile::exists(RecordDb::memoPathFor(f.file(name)))) << name.toStdString();
    }
    EXPECT_TRUE(QFile::exists(f.file(files::kSubscribers)));
    endRun(f.services); // nothing left to delete: passed over
}
