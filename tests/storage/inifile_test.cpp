/*
 * Checks IniFile against real files by comparing what it reads and the exact bytes it leaves
 * behind. A test gets its own temporary folder, passes IniFile a LocalFileSystem or a
 * FaultyFileSystem, and prepares the file either through write() or as raw bytes with writeBytes.
 * The source texts are UTF-8: u turns them into QString for calls and g into GBK bytes for file
 * content. readBytes goes round the IniFile under test, so a wrong write cannot be hidden by an
 * equally wrong read.
 */
#include "common/gbk.h"
#include "storage/inifile.h"
#include "support/faultyfilesystem.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// Use this only with text that GBK can hold, because the encoding result is dereferenced without a
// check.
QByteArray g(const char *utf8)
{
    return *gbk::encode(QString::fromUtf8(utf8));
}

// A path that cannot be opened gives the same empty array as an empty file, so tests that care
// about the difference also ask QFile::exists.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT_TRUE leaves only this helper; the calling test runs on with the failure
// recorded.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Written by hand: LF and CR LF mixed, blanks everywhere, a comment, a key outside
// any section, a repeated section, quotes, and a last line without a line end.
const char *kHandWritten = "; villages\n"
                           "top=x\n"
                           "  [ 东庄 ]  \n"
                           "  yy  =  东庄  \n"
                           "\n"
                           "[West]\r\n"
                           "yy=\"西 庄\"\r\n"
                           "[空]\n"
                           "no equals sign\n"
                           "[东庄]\n"
                           "zz=dup";

} // namespace

TEST(IniFile, MissingFileReadsAsEmpty)
{
    test::TempDir dir;
    LocalFileSystem fs;
    IniFile ini(fs, dir.file("pz.ini"));
    EXPECT_EQ(ini.read(u("东庄"), "yy", "默认"), u("默认"));
    // Without a default the result is an empty string. The comparison does not tell a null QString
    // from an empty one, since Qt treats them as equal.
    EXPECT_EQ(ini.read(u("东庄"), "yy"), QString());
    EXPECT_TRUE(ini.sections()->isEmpty());
    // Removing from a missing file counts as success, and the next check makes sure that this did
    // not create the file.
    EXPECT_TRUE(ini.removeSection(u("东庄")));
    EXPECT_FALSE(QFile::exists(ini.path()));
}

TEST(IniFile, WritingCreatesTheFileAndAppendsSectionsInGbkWithCrLf)
{
    test::TempDir dir;
    LocalFileSystem fs;
    IniFile ini(fs, dir.file("pz.ini"));
    ASSERT_TRUE(ini.write(u("东庄"), "yy", u("东庄")));
    ASSERT_TRUE(ini.write(u("西庄"), "yy", u("西庄")));
    ASSERT_TRUE(ini.write(u("北村"), "yy", u("北村")));
    EXPECT_EQ(readBytes(ini.path()), g("[东庄]\r\nyy=东庄\r\n[西庄]\r\nyy=西庄\r\n[北村]\r\nyy=北村\r\n"));
    EXPECT_EQ(*ini.sections(), QStringList({u("东庄"), u("西庄"), u("北村")}));
    EXPECT_EQ(ini.read(u("西庄"), "yy"), u("西庄"));
    // Nothing but the file is left in the folder (the temporary file was renamed).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"pz.ini"}));
}

TEST(IniFile, NewKeyGoesToTheEndOfItsSectionAndChangedKeysStayInPlace)
{
    test::TempDir dir;
    LocalFileSystem fs;
    IniFile ini(fs, dir.file("peizi.ini"));
    ASSERT_TRUE(ini.write("a", "x", "1"));
    ASSERT_TRUE(ini.write("b", "y", "2"));
    // By now [b] follows [a], so z=3 has to be inserted between x=1 and [b] instead of being
    // appended to the file.
    ASSERT_TRUE(ini.write("a", "z", "3"));
    ASSERT_TRUE(ini.write("a", "x", "10"));
    // Names match without regard to case or outer blanks: "A" and " Z " find [a] and z. The value
    // becomes 30, while the names in the file keep their old spelling.
    ASSERT_TRUE(ini.write("A", " Z ", "30"));
    EXPECT_EQ(readBytes(ini.path()), QByteArray("[a]\r\nx=10\r\nz=30\r\n[b]\r\ny=2\r\n"));
}

TEST(IniFile, ReadsAHandWrittenFileLikeWindows)
{
    test::TempDir dir;
    LocalFileSystem fs;
    IniFile ini(fs, dir.file("pz.ini"));
    writeBytes(ini.path(), g(kHandWritten));

    // Outer blanks and letter case do not matter, and quotes around a value are taken off while
    // the blank inside stays. A line without an equals sign is no key, and a comment line is no
    // section, so both give the default.
    const struct {
        const char *section, *key, *expected;
    } cases[] = {
        {"东庄", "yy", "东庄"},
        {" 东庄 ", " yy ", "东庄"},
        {"东庄", "YY", "东庄"},
        {"west", "yy", "西 庄"},
        {"WEST", "yy", "西 庄"},
        {"东庄", "zz", "dup"},      // found in the repeated section
        {"东庄", "none", "<default>"},
        {"西庄", "yy", "<default>"},
        {"东庄", "top", "<default>"}, // before any section
        {"空", "no equals sign", "<default>"},
        {"; villages", "top", "<default>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.read(u(c.section), u(c.key), "<default>"), u(c.expected)) << c.section << "/" << c.key;
    // The file has four headers but three names: the second [东庄] is not listed again, and the
    // blanks inside "[ 东庄 ]" are gone.
    EXPECT_EQ(*ini.sections(), QStringList({u("东庄"), "West", u("空")}));
}

TEST(IniFile, WritingKeepsEveryOtherByteOfAHandWrittenFile)
{
    // The expected texts mix line ends on purpose. A new line ends in CR LF even between LF lines,
    // as with k=1, while the changed zz=2 stays without a line end because nothing follows it.
    // Replacing the quoted value drops its quotes.
    const struct {
        const char *section, *key, *value, *expected;
    } cases[] = {
        // A changed value keeps the key's spelling and spacing.
        {"west", "YY", "新", "; villages\ntop=x\n  [ 东庄 ]  \n  yy  =  东庄  \n\n[West]\r\nyy=新\r\n"
                               "[空]\nno equals sign\n[东庄]\nzz=dup"},
        // A new key goes to the first section of that name, before its trailing blank line.
        {"东庄", "k", "1", "; villages\ntop=x\n  [ 东庄 ]  \n  yy  =  东庄  \nk=1\r\n\n[West]\r\nyy=\"西 庄\"\r\n"
                            "[空]\nno equals sign\n[东庄]\nzz=dup"},
        {"空", "k", "v", "; villages\ntop=x\n  [ 东庄 ]  \n  yy  =  东庄  \n\n[West]\r\nyy=\"西 庄\"\r\n"
                          "[空]\nno equals sign\nk=v\r\n[东庄]\nzz=dup"},
        // The last line gets a line end before anything is added after it.
        {"东庄", "zz", "2", "; villages\ntop=x\n  [ 东庄 ]  \n  yy  =  东庄  \n\n[West]\r\nyy=\"西 庄\"\r\n"
                             "[空]\nno equals sign\n[东庄]\nzz=2"},
        {"北村", "yy", "北村", "; villages\ntop=x\n  [ 东庄 ]  \n  yy  =  东庄  \n\n[West]\r\nyy=\"西 庄\"\r\n"
                                "[空]\nno equals sign\n[东庄]\nzz=dup\r\n[北村]\r\nyy=北村\r\n"},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        LocalFileSystem fs;
        IniFile ini(fs, dir.file("pz.ini"));
        writeBytes(ini.path(), g(kHandWritten));
        ASSERT_TRUE(ini.write(u(c.section), u(c.key), u(c.value))) << c.section << "/" << c.key;
        // Decoding keeps CR and LF as they are, so this still compares every line end, and a
        // mismatch is printed as text.
        EXPECT_EQ(gbk::decode(readBytes(ini.path())), u(c.expected)) << c.section << "/" << c.key;
    }
}

TEST(IniFile, KeepsLinesItCannotDecode)
{
    test::TempDir dir;
    LocalFileSystem fs;
    IniFile ini(fs, dir.file("pz.ini"));
    // FF FF is not a GBK character. The bytes have to come through a write to another section
    // unchanged, so the check below compares raw bytes and does not decode.
    const QByteArray odd = QByteArray("[a]\r\nbad=\xff\xff\r\n");
    writeBytes(ini.path(), odd);
    ASSERT_TRUE(ini.write("b", "k", "v"));
    EXPECT_EQ(readBytes(ini.path()), odd + "[b]\r\nk=v\r\n");
}

TEST(IniFile, NamesWithGbkTrailBytesThatLookLikeBrackets)
{
    // 哴 is 86 5D in GBK: its second byte is ']'.
    test::TempDir dir;
    LocalFileSystem fs;
    IniFile ini(fs, dir.file("pz.ini"));
    // In bytes this header starts 5B 86 5D, so a search for the closing bracket in the raw bytes
    // would stop inside the first character. Brackets must be looked for in whole characters.
    ASSERT_TRUE(ini.write(u("哴村"), "yy", u("哴村")));
    ASSERT_TRUE(ini.write(u("乕庄"), "yy", u("乕庄")));
    EXPECT_EQ(*ini.sections(), QStringList({u("哴村"), u("乕庄")}));
    EXPECT_EQ(ini.read(u("哴村"), "yy"), u("哴村"));
    ASSERT_TRUE(ini.removeSection(u("哴村")));
    EXPECT_EQ(*ini.sections(), QStringList({u("乕庄")}));
}

TEST(IniFile, RemovingASectionTakesItsHeaderAndLines)
{
    // A section reaches up to the next header, so the blank line before [West] belongs to 东庄 and
    // goes with it. Both copies of 东庄 are removed, while top=x, which stands before any header,
    // stays. For 北村, which is not in the file, the call succeeds and changes nothing.
    const struct {
        const char *section, *expected;
    } cases[] = {
        {"West", "; villages\ntop=x\n  [ 东庄 ]  \n  yy  =  东庄  \n\n[空]\nno equals sign\n[东庄]\nzz=dup"},
        {"空", "; villages\ntop=x\n  [ 东庄 ]  \n  yy  =  东庄  \n\n[West]\r\nyy=\"西 庄\"\r\n[东庄]\nzz=dup"},
        {"东庄", "; villages\ntop=x\n[West]\r\nyy=\"西 庄\"\r\n[空]\nno equals sign\n"},
        {"北村", kHandWritten},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        LocalFileSystem fs;
        IniFile ini(fs, dir.file("pz.ini"));
        writeBytes(ini.path(), g(kHandWritten));
        EXPECT_TRUE(ini.removeSection(u(c.section))) << c.section;
        EXPECT_EQ(gbk::decode(readBytes(ini.path())), u(c.expected)) << c.section;
    }
}

TEST(IniFile, RemovingTheOnlySectionLeavesNoSections)
{
    test::TempDir dir;
    LocalFileSystem fs;
    IniFile ini(fs, dir.file("pz.ini"));
    ASSERT_TRUE(ini.write(u("东庄"), "yy", u("东庄")));
    ASSERT_TRUE(ini.removeSection(u("东庄")));
    EXPECT_TRUE(ini.sections()->isEmpty());
    EXPECT_EQ(ini.read(u("东庄"), "yy", "-"), "-");
    // The file exists but has no sections now; the new section must start it cleanly, with no rest
    // of the old one before it.
    ASSERT_TRUE(ini.write(u("西庄"), "yy", u("西庄")));
    EXPECT_EQ(readBytes(ini.path()), g("[西庄]\r\nyy=西庄\r\n"));
}

TEST(IniFile, RefusesWhatTheFileCannotHoldAndChangesNothing)
{
    // Three kinds of input are refused: characters GBK lacks, a section or key that is empty or
    // blank, and characters that would break the line format. For example, key "a=b" with value x
    // would give a=b=x, where the end of the key is lost, and "[k" would look like a header.
    const struct {
        const char *section, *key, *value;
    } cases[] = {
        {"东庄😀", "yy", "x"}, {"东庄", "yy", "😀"}, {"东庄", "y😀", "x"},
        {"", "yy", "x"},       {"  ", "yy", "x"},    {"东庄", "", "x"},
        {"a]b", "yy", "x"},    {"a\nb", "yy", "x"},  {"东庄", "a=b", "x"},
        {"东庄", "[k", "x"},   {"东庄", ";k", "x"},  {"东庄", "yy", "a\r\nb"},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        LocalFileSystem fs;
        // Each case runs twice: a refused write must not create a missing file, and it must not
        // alter an existing one.
        IniFile fresh(fs, dir.file("new.ini"));
        EXPECT_FALSE(fresh.write(u(c.section), u(c.key), u(c.value))) << c.section << "/" << c.key;
        EXPECT_FALSE(QFile::exists(fresh.path()));

        IniFile existing(fs, dir.file("pz.ini"));
        ASSERT_TRUE(existing.write(u("东庄"), "yy", u("东庄")));
        const QByteArray before = readBytes(existing.path());
        EXPECT_FALSE(existing.write(u(c.section), u(c.key), u(c.value))) << c.section << "/" << c.key;
        EXPECT_EQ(readBytes(existing.path()), before);
    }
}

TEST(IniFile, RefusesHalfASurrogatePair)
{
    // Without its second half the character is nothing GBK can carry; it must not
    // be dropped, leaving "张" or an empty section header.
    const QString half(QChar(0xD83D));
    // The lone half is tried as the whole section name and at the end of a section, a value and a
    // key, since each of these is encoded into the file.
    const struct {
        QString section, key, value;
    } cases[] = {
        {half, "yy", "x"},
        {u("张") + half, "yy", "x"},
        {u("东庄"), "yy", u("张") + half},
        {u("东庄"), "yy" + half, "x"},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        LocalFileSystem fs;
        IniFile ini(fs, dir.file("pz.ini"));
        ASSERT_TRUE(ini.write(u("西庄"), "yy", u("西庄")));
        const QByteArray before = readBytes(ini.path());
        const Status written = ini.write(c.section, c.key, c.value);
        // The code matters here: the input is refused as such, not reported as a failed file
        // operation.
        EXPECT_EQ(written.code(), StatusCode::RefusedInput) << c.section.size() << "/" << c.value.size();
        EXPECT_EQ(readBytes(ini.path()), before);
    }
}

TEST(IniFile, SkipsAUtf8ByteOrderMarkAndKeepsItOnWriting)
{
    test::TempDir dir;
    LocalFileSystem fs;
    IniFile ini(fs, dir.file("pz.ini"));
    // The mark is a UTF-8 one although the rest of the file is GBK. If it were not skipped, the
    // first line would not begin with '[' and the section 东庄 would be missed.
    const QByteArray mark("\xEF\xBB\xBF");
    writeBytes(ini.path(), mark + g("[东庄]\r\nyy=东庄\r\n[西庄]\r\nyy=西庄\r\n"));

    EXPECT_EQ(*ini.sections(), QStringList({u("东庄"), u("西庄")}));
    // readEach gives the key's value from the sections in file order, so its list lines up with
    // sections().
    EXPECT_EQ(*ini.readEach("yy"), QStringList({u("东庄"), u("西庄")}));
    EXPECT_EQ(ini.read(u("东庄"), "yy"), u("东庄"));

    ASSERT_TRUE(ini.write(u("东庄"), "yy", u("东庄村")));
    EXPECT_EQ(readBytes(ini.path()), mark + g("[东庄]\r\nyy=东庄村\r\n[西庄]\r\nyy=西庄\r\n"));
    // The section removed stands right behind the mark; the mark belongs to the file and not to
    // that section, so it must stay.
    ASSERT_TRUE(ini.removeSection(u("东庄")));
    EXPECT_EQ(readBytes(ini.path()), mark + g("[西庄]\r\nyy=西庄\r\n"));
}

TEST(IniFile, ReadsTenThousandSectionsInOnePass)
{
    test::TempDir dir;
    LocalFileSystem fs;
    IniFile ini(fs, dir.file("pz.ini"));
    QString text;
    QStringList names;
    for (int i = 0; i < 10000; ++i) {
        names << u("村%1").arg(i);
        // One arg(i) fills both places marked %1: for i = 7 this gives [村7] with yy=名7.
        text += u("[村%1]\r\nyy=名%1\r\n").arg(i);
    }
    // Repeats of early sections at the end: their lines count for the first copy.
    text += u("[ 村0 ]\r\nyy=重复\r\n[村1]\r\nzz=1\r\n");
    writeBytes(ini.path(), g(text.toUtf8().constData()));

    const Result<QStringList> sections = ini.sections();
    ASSERT_TRUE(sections.isOk());
    // The two repeated headers at the end add no names, so the list still has 10000 entries.
    EXPECT_EQ(*sections, names);
    const Result<QStringList> values = ini.readEach("yy");
    ASSERT_TRUE(values.isOk());
    ASSERT_EQ(values->size(), 10000);
    // 村0 appears again with yy=重复, but the first value found wins. The second 村1 brings only zz,
    // so yy is still 名1.
    EXPECT_EQ(values->front(), u("名0"));
    EXPECT_EQ(values->at(1), u("名1"));
    EXPECT_EQ(values->back(), u("名9999"));
}

TEST(IniFile, AFileThatCannotBeReadIsAnErrorNotAnEmptyFile)
{
    enum class Fault { FolderInItsPlace, ReadFails };
    // The first case has a folder at the file's path, a real error; the second has a proper file
    // whose reading is made to fail.
    for (const Fault fault : {Fault::FolderInItsPlace, Fault::ReadFails}) {
        SCOPED_TRACE(int(fault));
        test::TempDir dir;
        test::FaultyFileSystem fs;
        IniFile ini(fs, dir.file("pz.ini"));
        if (fault == Fault::FolderInItsPlace) {
            ASSERT_TRUE(QDir(dir.path()).mkdir("pz.ini"));
        } else {
            writeBytes(ini.path(), g("[东庄]\r\nyy=东庄\r\n"));
            fs.failOn(test::FaultyFileSystem::Op::ReadAll, "pz.ini");
        }
        // This reads with QFile directly, so the fault set in fs does not affect it. For the
        // folder it is empty both before and after.
        const QByteArray before = readBytes(ini.path());

        EXPECT_EQ(ini.sections().code(), StatusCode::Io);
        EXPECT_EQ(ini.readEach("yy").code(), StatusCode::Io);
        EXPECT_FALSE(ini.readEach("yy").message().isEmpty());
        // A write has to keep the other sections, so it needs the old content first. Taking an
        // unreadable file for an empty one would replace 东庄 with the new section alone.
        EXPECT_EQ(ini.write(u("西庄"), "yy", u("西庄")).code(), StatusCode::Io);
        EXPECT_EQ(ini.removeSection(u("东庄")).code(), StatusCode::Io);
        // read() returns a plain string and falls back to the default on an error. A caller that
        // must tell an unreadable file from a missing key has to use a call that returns a status.
        EXPECT_EQ(ini.read(u("东庄"), "yy", "d"), "d");
        EXPECT_EQ(readBytes(ini.path()), before);
    }
}

TEST(IniFile, AFailedWriteIsReportedAndChangesNothing)
{
    test::TempDir dir;
    test::FaultyFileSystem fs;
    // The folder is not created on the way: a missing one makes the write fail.
    EXPECT_EQ(IniFile(fs, dir.file("missing-folder/pz.ini")).write("a", "k", "v").code(), StatusCode::Io);

    IniFile ini(fs, dir.file("pz.ini"));
    ASSERT_TRUE(ini.write(u("东庄"), "yy", u("东庄")));
    const QByteArray before = readBytes(ini.path());
    fs.failOn(test::FaultyFileSystem::Op::WriteAll, "pz.ini");
    // The fault stays set for all three calls, which add a section, change a value and remove a
    // section. None of them may leave a partly changed file.
    EXPECT_EQ(ini.write(u("西庄"), "yy", u("西庄")).code(), StatusCode::Io);
    EXPECT_EQ(ini.write(u("东庄"), "yy", u("东庄村")).code(), StatusCode::Io);
    EXPECT_EQ(ini.removeSection(u("东庄")).code(), StatusCode::Io);
    EXPECT_EQ(readBytes(ini.path()), before);
    // A folder flush that fails means the change may not survive a power cut: not a success.
    fs.heal();
    fs.failOn(test::FaultyFileSystem::Op::SyncDir);
    // Only the status is checked here, not the bytes, because the new content may already be in
    // place when the flush fails.
    EXPECT_EQ(ini.write(u("西庄"), "yy", u("西庄")).code(), StatusCode::Io);
}
