/*
 * Exercises the local file system against real temporary folders, checking both the result each
 * operation returns and what is left on disk, so a refused call must also leave its target as it
 * was. The tests prepare and read files through plain QFile helpers, which keeps the checks
 * independent of the code under test. Two further groups cover durability: a subclass records
 * folder flushes, and the flush calls are tried on existing and absent paths. The last test covers
 * the fault-injecting double, whose chosen failures must leave no file behind.
 */
#include "platform/filesystem.h"
#include "support/faultyfilesystem.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vendrel;

namespace {

// Replaces whatever the file held, and the bytes are on disk by the return because the QFile
// closes when it goes out of scope. A failed ASSERT here leaves only this helper: the failure is
// recorded, but the calling test carries on.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The marker text keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class LocalFileSystemTest : public ::testing::Test {
protected:
    QString at(const QString &name) const { return dir.file(name); }
    test::TempDir dir;
    LocalFileSystem fs;
};

} // namespace

TEST_F(LocalFileSystemTest, TellsWhatIsThere)
{
    put(at("a.kvf"), "12345");
    // The parent "1" does not exist yet, so one call has to create both levels.
    ASSERT_TRUE(fs.makeDir(at("1/2009年1月5日")));
    EXPECT_TRUE(fs.makeDir(at("1"))); // already there

    EXPECT_TRUE(fs.exists(at("a.kvf")));
    EXPECT_FALSE(fs.isDir(at("a.kvf")));
    EXPECT_EQ(fs.size(at("a.kvf")), 5);
    EXPECT_TRUE(fs.modified(at("a.kvf")).isValid());
    EXPECT_TRUE(fs.isDir(at("1/2009年1月5日")));

    EXPECT_FALSE(fs.exists(at("none")));
    EXPECT_FALSE(fs.isDir(at("none")));
    // Minus one, since 0 is the size of an existing empty file.
    EXPECT_EQ(fs.size(at("none")), -1);
    EXPECT_FALSE(fs.modified(at("none")).isValid());
}

TEST_F(LocalFileSystemTest, CopyNeverOverwrites)
{
    put(at("a"), "new");
    put(at("b"), "old");
    EXPECT_TRUE(fs.copyFile(at("a"), at("c")));
    EXPECT_EQ(content(at("c")), "new");
    // A refusal alone is not enough: the target must still hold its old bytes afterwards.
    EXPECT_FALSE(fs.copyFile(at("a"), at("b")));
    EXPECT_EQ(content(at("b")), "old");
    EXPECT_FALSE(fs.copyFile(at("none"), at("d")));
    EXPECT_FALSE(fs.exists(at("d")));
}

TEST_F(LocalFileSystemTest, MoveReplacingPutsTheFileInPlace)
{
    put(at("a"), "new");
    put(at("b"), "old");
    EXPECT_TRUE(fs.moveReplacing(at("a"), at("b")));
    EXPECT_EQ(content(at("b")), "new");
    EXPECT_FALSE(fs.exists(at("a")));
    EXPECT_TRUE(fs.moveReplacing(at("b"), at("c")));
    EXPECT_EQ(content(at("c")), "new");

    // Both refused moves aim at c, which holds "new" by now; the check after them shows that
    // neither a missing source nor a folder as source costs the existing target.
    EXPECT_FALSE(fs.moveReplacing(at("none"), at("c")));
    ASSERT_TRUE(fs.makeDir(at("folder")));
    EXPECT_FALSE(fs.moveReplacing(at("folder"), at("c")));
    EXPECT_EQ(content(at("c")), "new");
}

TEST_F(LocalFileSystemTest, MoveReplacingAcrossVolumes)
{
    // A plain rename cannot cross file systems, so the target folder has to be on another device
    // than the fixture's for this test to reach the copying path; the st_dev comparison proves
    // that it is.
    QTemporaryDir other(QStringLiteral("/dev/shm/vendrel-XXXXXX"));
    struct stat here {}, there {};
    // Debian mounts /dev/shm as a file system of its own (tmpfs), in containers too.
    ASSERT_TRUE(other.isValid() && ::stat(QFile::encodeName(dir.path()), &here) == 0
                && ::stat(QFile::encodeName(other.path()), &there) == 0 && here.st_dev != there.st_dev)
        << "/dev/shm is needed on a file system other than the temporary folder's";
    // 3 << 20 is 3145728 bytes, enough that a copy which stops after a small first block shows up
    // in the comparison.
    put(at("a"), QByteArray(3 << 20, 'x'));
    put(other.filePath("b"), "old");
    EXPECT_TRUE(fs.moveReplacing(at("a"), other.filePath("b")));
    EXPECT_EQ(content(other.filePath("b")), QByteArray(3 << 20, 'x'));
    EXPECT_FALSE(fs.exists(at("a")));
    // Hidden files are listed too, so a temporary file left beside the target would fail this.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"b"}));
}

TEST_F(LocalFileSystemTest, RenameTakesFilesAndFoldersAndNeverOverwrites)
{
    put(at("a"), "a");
    put(at("b"), "b");
    ASSERT_TRUE(fs.makeDir(at("2009年1月5日")));
    put(at("2009年1月5日/x"), "x");
    ASSERT_TRUE(fs.makeDir(at("1")));

    EXPECT_TRUE(fs.rename(at("a"), at("c")));
    EXPECT_EQ(content(at("c")), "a");
    EXPECT_FALSE(fs.exists(at("a")));
    EXPECT_TRUE(fs.rename(at("2009年1月5日"), at("1/2009年1月5日")));
    EXPECT_EQ(content(at("1/2009年1月5日/x")), "x");

    // In order: file onto file, file onto folder, folder onto file, folder onto its own parent,
    // and a source that is not there. The checks after the loop confirm that nothing moved.
    const struct {
        const char *from, *to;
    } refused[] = {{"c", "b"}, {"b", "1"}, {"1", "b"}, {"1/2009年1月5日", "1"}, {"none", "d"}};
    for (const auto &r : refused)
        EXPECT_FALSE(fs.rename(at(QString::fromUtf8(r.from)), at(QString::fromUtf8(r.to)))) << r.from;
    EXPECT_EQ(content(at("b")), "b");
    EXPECT_EQ(content(at("c")), "a");
    EXPECT_TRUE(fs.isDir(at("1/2009年1月5日")));
}

TEST_F(LocalFileSystemTest, RemoveTakesFilesOnly)
{
    put(at("a"), "a");
    ASSERT_TRUE(fs.makeDir(at("folder")));
    EXPECT_TRUE(fs.remove(at("a")));
    EXPECT_FALSE(fs.exists(at("a")));
    // Success means that the file is absent afterwards, not that this call deleted it.
    EXPECT_TRUE(fs.remove(at("a"))); // already gone
    EXPECT_FALSE(fs.remove(at("folder")));
    EXPECT_TRUE(fs.isDir(at("folder")));
}

TEST_F(LocalFileSystemTest, SetHiddenNeedsAnExistingPath)
{
    ASSERT_TRUE(fs.makeDir(at("交费备份")));
    EXPECT_TRUE(fs.setHidden(at("交费备份"), true));
    EXPECT_TRUE(fs.setHidden(at("交费备份"), false));
    EXPECT_FALSE(fs.setHidden(at("none"), true));
}

TEST_F(LocalFileSystemTest, ReadAndWriteWholeFiles)
{
    bool ok = false;
    EXPECT_TRUE(fs.writeAll(at("sxk"), "first"));
    EXPECT_EQ(fs.readAll(at("sxk"), &ok), "first");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(fs.writeAll(at("sxk"), "second"));
    EXPECT_EQ(fs.readAll(at("sxk"), &ok), "second");
    EXPECT_TRUE(fs.writeAll(at("empty"), {}));
    // An empty file and a failed read both give no bytes; only the flag tells them apart, as the
    // read of "none" below shows.
    EXPECT_EQ(fs.readAll(at("empty"), &ok), QByteArray());
    EXPECT_TRUE(ok);
    // The overwrite and the empty write must leave no helper file, hidden or not, next to the two
    // results.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"empty", "sxk"}));

    EXPECT_TRUE(fs.readAll(at("none"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs.writeAll(at("no-folder/sxk"), "x"));
    ASSERT_TRUE(fs.makeDir(at("folder")));
    EXPECT_FALSE(fs.writeAll(at("folder"), "x"));
    EXPECT_TRUE(fs.isDir(at("folder")));
}

// Sees the folder flushes the real file system makes, and what the written file
// holds at that moment.
class WatchedFileSystem final : public LocalFileSystem {
public:
    // Reads the file before passing the call on, so the record holds what stood under the name
    // when the flush was requested. The name pz.ini is fixed here; a test writing another file
    // would record the missing marker.
    bool syncDir(const QString &path) override
    {
        synced.append({path, content(QDir(path).filePath(QStringLiteral("pz.ini")))});
        return LocalFileSystem::syncDir(path);
    }
    QList<std::pair<QString, QByteArray>> synced;
};

TEST(LocalFileSystemDurability, WriteAllFlushesTheFolderAfterTheRename)
{
    test::TempDir dir;
    WatchedFileSystem fs;
    put(dir.file("pz.ini"), "old");
    ASSERT_TRUE(fs.writeAll(dir.file("pz.ini"), "new"));
    // Flushed once, with the new content already in place under its name.
    ASSERT_EQ(fs.synced.size(), 1);
    // Compared in canonical form, so another spelling of the same folder, such as one through a
    // symbolic link, still matches.
    EXPECT_EQ(QFileInfo(fs.synced.front().first).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    EXPECT_EQ(fs.synced.front().second, "new");
}

TEST(LocalFileSystemDurability, SyncsFilesAndFolders)
{
    test::TempDir dir;
    LocalFileSystem fs;
    put(dir.file("copy"), "x");
    // Mode 0444 takes the write permission from everyone, so a flush that first opens the file for
    // writing would be refused for an ordinary user.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("copy")).constData(), 0444), 0);
    EXPECT_TRUE(fs.syncFile(dir.file("copy"))); // a read-only copy can be flushed too
    EXPECT_FALSE(QFileInfo(dir.file("copy")).permissions() & QFile::WriteOwner); // and stays read-only
    EXPECT_TRUE(fs.syncDir(dir.path()));
    EXPECT_FALSE(fs.syncFile(dir.file("none")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("none"))); // not made by the attempt
    EXPECT_FALSE(fs.syncDir(dir.file("none")));
    EXPECT_FALSE(fs.syncDir(dir.file("copy"))); // a file is no folder
}

TEST(FaultyFileSystem, FailsTheChosenOperationsOnly)
{
    test::TempDir dir;
    test::FaultyFileSystem fs;
    put(dir.file("xdgj.kvf"), "db");
    // The 1 lets one matching copy through before the failure: copy1 succeeds and copy2 fails. The
    // WriteAll rule below has neither a name nor a count, so it hits the very first write.
    fs.failOn(test::FaultyFileSystem::Op::CopyFile, "xdgj", 1);
    fs.failOn(test::FaultyFileSystem::Op::WriteAll);

    EXPECT_TRUE(fs.copyFile(dir.file("xdgj.kvf"), dir.file("copy1")));
    EXPECT_FALSE(fs.copyFile(dir.file("xdgj.kvf"), dir.file("copy2")));
    EXPECT_FALSE(fs.exists(dir.file("copy2")));
    EXPECT_FALSE(fs.writeAll(dir.file("sxk"), "x"));
    EXPECT_FALSE(fs.exists(dir.file("sxk")));
    EXPECT_TRUE(fs.rename(dir.file("copy1"), dir.file("copy3")));

    // After this the same two calls that failed above must succeed.
    fs.heal();
    EXPECT_TRUE(fs.copyFile(dir.file("xdgj.kvf"), dir.file("copy2")));
    EXPECT_TRUE(fs.writeAll(dir.file("sxk"), "x"));
}
