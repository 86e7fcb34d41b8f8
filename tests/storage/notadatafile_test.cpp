// Something other than a file where a pair's file should be (a folder, a device,
// a pipe) is named as what it is, not as missing, by the open and by the check
// of a pair that comes in; a file that is not there is still missing.
#include "storage/recorddb.h"

#include "support/tempdir.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace vendrel;
using namespace vendrel::test;

namespace {

TEST(NotADataFile, IsNamedAsWhatItIsByTheOpenAndTheIncomingCheck)
{
    const struct {
        const char *what;
        std::function<bool(const QString &path)> put; // in place of the file at path
        QString named;
    } kinds[] = {
        {"a folder", [](const QString &p) { return QDir().mkdir(p); }, QStringLiteral("是一个文件夹，不是数据文件")},
#ifdef Q_OS_UNIX
        {"a pipe", [](const QString &p) { return mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         QStringLiteral("是设备、管道之类的特殊文件，不是数据文件")},
        {"a link to a device", [](const QString &p) { return QFile::link(QStringLiteral("/dev/null"), p); },
         QStringLiteral("是设备、管道之类的特殊文件，不是数据文件")},
#endif
    };
    const std::vector<std::pair<const char *, std::function<Status(const QString &main)>>> readers{
        {"shared open", [](const QString &main) { return RecordDb::open(main, ShareMode::Shared).status(); }},
        {"incoming check", [](const QString &main) { return RecordDb::checkIncoming(main); }},
    };
    for (const auto &kind : kinds) {
        for (const bool memo : {false, true}) {
            TempDir dir;
            const QString main = dir.file(QStringLiteral("xdgj.kvf"));
            ASSERT_TRUE(RecordDb::create(main, everyType(), createdTime()).isOk());
            const QString replaced = memo ? RecordDb::memoPathFor(main) : main;
            ASSERT_TRUE(QFile::remove(replaced));
            ASSERT_TRUE(kind.put(replaced)) << kind.what;
            for (const auto &[how, read] : readers) {
                SCOPED_TRACE(std::string(kind.what) + (memo ? " as the memo file, " : " as the main file, ") + how);
                const Status s = read(main);
                EXPECT_FALSE(s.isOk());
                EXPECT_TRUE(s.message().contains(replaced + QStringLiteral(" ") + kind.named)) << s.message().toStdString();
                EXPECT_FALSE(s.message().contains(QStringLiteral("不存在"))) << s.message().toStdString();
            }
        }
    }
}

TEST(NotADataFile, AMissingFileIsStillMissing)
{
    TempDir dir;
    const QString main = dir.file(QStringLiteral("xdgj.kvf"));
    ASSERT_TRUE(RecordDb::create(main, everyType(), createdTime()).isOk());
    ASSERT_TRUE(QFile::remove(RecordDb::memoPathFor(main)));
    for (const Status &s : {RecordDb::open(main, ShareMode::Exclusive).status(), RecordDb::checkIncoming(main)}) {
        EXPECT_EQ(s.code(), StatusCode::NotFound);
        EXPECT_TRUE(s.message().contains(QStringLiteral("不存在: ") + RecordDb::memoPathFor(main))) << s.message().toStdString();
    }
}

} // namespace
