// The print layout file peizi.ini: defaults, the integer cut, the grid-lines text,
// and what a confirmed dialog writes.
#include "printing/printsettings.h"

#include "common/gbk.h"
#include "storage/inifile.h"
#include "support/tempdir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <limits>

using namespace vendrel;
using namespace vendrel::test;

namespace {

class PrintLayoutTest : public ::testing::Test {
protected:
    TempDir dir;
    LocalFileSystem fs;
    // Built from fs and dir, so both must be declared above it.
    IniFile ini{fs, dir.file(QStringLiteral("peizi.ini"))};

    // Puts the text on disk directly, not through IniFile, so the reading tests don't depend on
    // the writing code. A failed ASSERT leaves only this helper; the calling test goes on.
    void writeFile(const QString &text)
    {
        QFile f(ini.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is GBK, which matters for the Chinese values of the grid-lines key.
        f.write(gbk::encodeLossy(text));
    }
};

TEST_F(PrintLayoutTest, MissingFileGivesTheDefaultsAndCreatesNothing)
{
    // No test step has written the file yet. Reading must neither fail nor create it, as the last
    // check shows.
    const PrintSettings s = readPrintLayout(ini);
    EXPECT_EQ(s.paperType, 0);
    EXPECT_EQ(s.orientation, 0);
    EXPECT_EQ(s.leftMargin, 50);
    EXPECT_EQ(s.topMargin, 50);
    EXPECT_EQ(s.rightMargin, 50);
    EXPECT_EQ(s.bottomMargin, 50);
    EXPECT_FALSE(s.gridLines);
    EXPECT_EQ(s.printRange, 0);
    EXPECT_EQ(s.firstPage, 1);
    EXPECT_EQ(s.lastPage, 0);
    EXPECT_EQ(s.carried18, 0);
    EXPECT_EQ(s.scalePercent, 100);
    // Members without a key keep their start values.
    EXPECT_EQ(s.carried8, 1);
    EXPECT_EQ(s.carried9, 1);
    EXPECT_TRUE(s.carried11.isEmpty());
    EXPECT_FALSE(QFile::exists(ini.path()));
}

TEST_F(PrintLayoutTest, NumbersAreCutTowardZero)
{
    // The fraction is dropped, not rounded: 12.9 gives 12 and -3.7 gives -3. Numbers too large for
    // an int stop at its limits instead of wrapping. A key that is present but empty or not a
    // number gives 0, not the default of 50.
    const struct {
        const char *text;
        int expected;
    } cases[] = {
        {"12.9", 12}, {"-3", -3}, {"-3.7", -3}, {"0.5", 0}, {" 40 ", 40}, {"abc", 0},
        {"", 0}, {"1e20", std::numeric_limits<int>::max()}, {"-1e20", std::numeric_limits<int>::min()},
    };
    for (const auto &c : cases) {
        // Each round replaces the file, and the same ini object must see the new text.
        writeFile(QStringLiteral("[dyzb]\r\ndyzb=%1\r\n").arg(QString::fromUtf8(c.text)));
        EXPECT_EQ(readPrintLayout(ini).leftMargin, c.expected) << c.text;
    }
}

TEST_F(PrintLayoutTest, EachKeyIsReadFromItsOwnSection)
{
    // The values differ from key to key, apart from a few small ones, so most mix-ups between keys
    // would show.
    writeFile(QStringLiteral("[dysb]\r\ndysb=11\r\n[dyxb]\r\ndyxb=12\r\n[dyzb]\r\ndyzb=13\r\n[dyyb]\r\ndyyb=14\r\n"
                             "[dysf]\r\ndysf=80\r\n[dyzx]\r\ndyzx=2\r\n[dyfx]\r\ndyfx=1\r\n[dyfw]\r\ndyfw=1\r\n"
                             "[dyqs]\r\ndyqs=2\r\n[dyjs]\r\ndyjs=3\r\n[dyhs]\r\ndyhs=7\r\n"
                             // a key in another key's section does not count
                             "[dybgx]\r\ndyzb=99\r\n"));
    const PrintSettings s = readPrintLayout(ini);
    EXPECT_EQ(s.topMargin, 11);
    EXPECT_EQ(s.bottomMargin, 12);
    // Still 13: the 99 under [dybgx] is ignored.
    EXPECT_EQ(s.leftMargin, 13);
    EXPECT_EQ(s.rightMargin, 14);
    EXPECT_EQ(s.scalePercent, 80);
    EXPECT_EQ(s.paperType, 2);
    EXPECT_EQ(s.orientation, 1);
    EXPECT_EQ(s.printRange, 1);
    EXPECT_EQ(s.firstPage, 2);
    EXPECT_EQ(s.lastPage, 3);
    EXPECT_EQ(s.carried18, 7);
    // The section [dybgx] is there but its own key is not, so the default, off, holds.
    EXPECT_FALSE(s.gridLines);
}

TEST_F(PrintLayoutTest, GridLinesAreOffOnlyForFalse)
{
    // Only the text 假 turns the lines off. Even 0 and an empty value turn them on, unlike a
    // missing key, which leaves them off.
    const struct {
        const char *value;
        bool on;
    } cases[] = {{"真", true}, {"1", true}, {"0", true}, {"", true}, {"假", false}};
    for (const auto &c : cases) {
        writeFile(QStringLiteral("[dybgx]\r\ndybgx=%1\r\n").arg(QString::fromUtf8(c.value)));
        EXPECT_EQ(readPrintLayout(ini).gridLines, c.on) << c.value;
    }
}

TEST_F(PrintLayoutTest, WritesTwelveKeysInOrderEachInItsSection)
{
    PrintSettings s;
    // Numbered in the order in which the keys are written, with one negative value to show that
    // the sign survives.
    s.leftMargin = 1;
    s.rightMargin = 2;
    s.topMargin = 3;
    s.bottomMargin = -4;
    s.scalePercent = 5;
    s.paperType = 6;
    s.orientation = 7;
    s.printRange = 8;
    s.firstPage = 9;
    s.lastPage = 10;
    s.carried18 = 11;
    s.gridLines = true;
    ASSERT_TRUE(writePrintLayout(ini, s));
    EXPECT_EQ(*ini.sections(), (QStringList{"dyzb", "dyyb", "dysb", "dyxb", "dysf", "dyzx", "dyfx", "dyfw",
                                           "dyqs", "dyjs", "dyhs", "dybgx"}));
    const QStringList values{"1", "2", "3", "-4", "5", "6", "7", "8", "9", "10", "11", "真"};
    for (int i = 0; i < values.size(); ++i) {
        // Section and key have the same name, so one string serves for both.
        const QString key = ini.sections()->at(i);
        EXPECT_EQ(ini.read(key, key), values[i]) << key.toStdString();
    }
    QFile f(ini.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Looks at the raw bytes: GBK text and a CR LF line end.
    EXPECT_TRUE(f.readAll().contains(gbk::encodeLossy(QStringLiteral("dybgx=真\r\n"))));
    f.close(); // Windows refuses to replace a file that is open

    // The second write has to change the existing value, not add another key after it.
    s.gridLines = false;
    ASSERT_TRUE(writePrintLayout(ini, s));
    EXPECT_EQ(ini.read(QStringLiteral("dybgx"), QStringLiteral("dybgx")), QStringLiteral("假"));
}

TEST_F(PrintLayoutTest, WhatIsWrittenReadsBackTheSame)
{
    // Starts from the defaults, so the settings not changed below go through the file as well.
    PrintSettings s = readPrintLayout(ini);
    s.leftMargin = 120;
    s.scalePercent = 90;
    s.gridLines = true;
    s.carried18 = 3;
    ASSERT_TRUE(writePrintLayout(ini, s));
    EXPECT_EQ(readPrintLayout(ini), s);
}

TEST(PrintSettingsScale, ZeroMeansFullSizeAndOddValuesStayReadable)
{
    // Zero and negative percentages count as 100. The others are divided by 100 and held between
    // 0.1 and 4: 1 percent would be 0.01 and becomes 0.1, and 1000 percent would be 10 and becomes
    // 4.
    const struct {
        int percent;
        double factor;
    } cases[] = {{0, 1.0}, {-5, 1.0}, {100, 1.0}, {50, 0.5}, {1, 0.1}, {1000, 4.0}};
    for (const auto &c : cases) {
        PrintSettings s;
        s.scalePercent = c.percent;
        EXPECT_DOUBLE_EQ(s.scaleFactor(), c.factor) << c.percent;
    }
}

} // namespace
