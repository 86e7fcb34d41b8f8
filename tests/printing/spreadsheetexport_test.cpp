// The spreadsheet export: the exact bytes of a small list, escaping, failures that
// leave no half file, and that a spreadsheet program (LibreOffice) reads the
// workbook with texts kept as typed.
#include "printing/spreadsheetexport.h"

#include "common/gbk.h"
#include "printing/libreoffice.h"
#include "printing/listfixture.h"
#include "platform/filesystem.h"
#include "subscribers/sheetfile.h"
#include "support/faultyfilesystem.h"
#include "support/tempdir.h"
#include "support/unixtool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// __FILE__ is relative when ccache's base_dir rewrites the path: then it is relative
// to the build folder the compiler ran in, the parent of this program's folder.
QString dataFile(const QString &name)
{
    const QString source = QString::fromUtf8(__FILE__);
    const QDir compiledIn(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    return QFileInfo(compiledIn.filePath(source)).dir().filePath(QStringLiteral("data/") + name);
}

class SpreadsheetExport : public ::testing::Test {
protected:
    TempDir dir;
    LocalFileSystem files;
    QString list = dir.file(QStringLiteral("xdqd.kvf"));
    QString xls = dir.file(QStringLiteral("表1.xls"));
};

TEST_F(SpreadsheetExport, SmallListGivesTheReviewedWorkbookByteForByte)
{
    writeList(list, threeSubscribers());
    const QByteArray expected = readFile(dataFile(QStringLiteral("threesubscribers.xls")));
    ASSERT_FALSE(expected.isEmpty());

    QList<std::pair<int, int>> steps;
    ASSERT_TRUE(exportSpreadsheet(files, list, xls, [&](int done, int total) {
        steps.append({done, total});
        return true;
    }));
    const QByteArray written = readFile(xls);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    // No total row in the file, and every line ends in CR LF.
    EXPECT_FALSE(written.contains(gbk::encodeLossy(QStringLiteral("合  计"))));
    EXPECT_EQ(written.count("\n"), written.count("\r\n"));
    // Nothing but the workbook is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.xls*")}, QDir::Files), QStringList{"表1.xls"});
}

TEST_F(SpreadsheetExport, EmptyListWritesHeadingsOnly)
{
    writeList(list, {});
    ASSERT_TRUE(exportSpreadsheet(files, list, xls));
    const QString text = gbk::decode(readFile(xls));
    EXPECT_TRUE(text.contains(QStringLiteral("<td width=72 style='width:54pt'>联系电话</td>\r\n </tr>\r\n</table>\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("</table>\r\n</body>\r\n</html>\r\n")));
}

// Both workbooks carry the household columns after the list's fields, the due as a
// number, and the import's sheet reader reads them back.
TEST_F(SpreadsheetExport, HouseholdColumnsFollowTheFieldsInBothWorkbooks)
{
    writeList(list, threeSubscribers());
    const HouseholdColumns fees = feeColumnsFor(list, threeFeeTexts());
    for (const QString &name : {QStringLiteral("收费.xls"), QStringLiteral("收费.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.file(name);
        ASSERT_TRUE(exportSpreadsheet(files, list, path, {}, &fees));
        const Result<Sheet> sheet = readSheetFile(files, path, TextEncoding::Detect);
        ASSERT_TRUE(sheet.isOk()) << sheet.message().toStdString();
        ASSERT_EQ(sheet->rowCount(), 4);
        EXPECT_EQ(sheet->row(0).mid(5), (QStringList{"联系电话", "收费类别", "月应收"}));
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(sheet->row(r).mid(6), threeFeeTexts()[r - 1]) << r;
        EXPECT_EQ(sheet->row(1).value(1), QStringLiteral("张三"));
    }
    const QString text = gbk::decode(readFile(dir.file(QStringLiteral("收费.xls"))));
    EXPECT_TRUE(text.contains(QStringLiteral(" <col width=72 span=8 style='width:54pt'>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<td class=xl25>标准&amp;低保</td>\r\n  <td class=xl24 align=right x:num>0</td>")));
}

TEST_F(SpreadsheetExport, CellTextsAreEscapedSoTheyShowAsTyped)
{
    writeList(list, {{QStringLiteral("<b>"), QStringLiteral("张&李"), QStringLiteral("\"东\"庄'3'>"), 1, {}, 0}});
    auto db = RecordDb::open(list);
    ASSERT_TRUE(db);
    const QString text = gbk::decode(*spreadsheetBytes(**db));
    EXPECT_TRUE(text.contains(QStringLiteral("style='height:15.75pt'>&lt;b&gt;</td>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<td class=xl25>张&amp;李</td>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<td class=xl25>&quot;东&quot;庄&#39;3&#39;&gt;</td>")));
}

TEST_F(SpreadsheetExport, UnreadableListFailsAndRemovesAFileOfThatName)
{
    QFile old(xls);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    EXPECT_FALSE(exportSpreadsheet(files, list, xls));
    EXPECT_FALSE(QFile::exists(xls));
}

TEST_F(SpreadsheetExport, FailedWriteLeavesNoHalfFile)
{
    writeList(list, threeSubscribers());
    const QString missingFolder = dir.file(QStringLiteral("没有/表1.xls"));
    EXPECT_FALSE(exportSpreadsheet(files, list, missingFolder));
    EXPECT_FALSE(QFile::exists(missingFolder));

    // The workbook goes through the file system's write: when that fails, the export
    // fails and an older workbook of that name is left as it was.
    QFile old(xls);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    FaultyFileSystem faulty;
    faulty.failOn(FaultyFileSystem::Op::WriteAll, QStringLiteral("表1.xls"));
    const Status exported = exportSpreadsheet(faulty, list, xls);
    EXPECT_FALSE(exported);
    EXPECT_EQ(exported.code(), StatusCode::Io);
    EXPECT_EQ(readFile(xls), QByteArray("old"));
}

TEST_F(SpreadsheetExport, CancelledExportLeavesAnOlderWorkbookAsItWas)
{
    writeList(list, threeSubscribers());
    QFile old(xls);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const Status exported = exportSpreadsheet(files, list, xls, [](int done, int) { return done < 2; });
    EXPECT_TRUE(isCancelled(exported)) << exported.message().toStdString();
    EXPECT_EQ(readFile(xls), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.xls*")}, QDir::Files), QStringList{"表1.xls"});
}

// A spreadsheet program opens the workbook: LibreOffice converts it to CSV with the
// same rows and values, and texts that look like numbers (user number 0004, a
// phone-like name) stay as typed.
TEST_F(SpreadsheetExport, SpreadsheetProgramReadsTheRowsAndValues)
{
    QList<ListRow> rows = threeSubscribers();
    rows.append({QStringLiteral("0004"), QStringLiteral("007"), QStringLiteral("1-2"), 1.5, QDate(2009, 1, 5), 0});
    writeList(list, rows);
    ASSERT_TRUE(exportSpreadsheet(files, list, xls));

    const Converted converted = libreOfficeCsv(xls, dir.file(QStringLiteral("profile")));
    ASSERT_FALSE(converted.csv.isEmpty()) << converted.errors.toStdString();
    const QStringList lines = csvLines(converted.csv);
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("用户编号,用户名称,用户地址,欠费金额,收视结止,联系电话"),
                         QStringLiteral("A001,张三,东庄3号,10,2009年3月10日,13912345678"),
                         QStringLiteral("A002,李四,西庄12号,20.5,2008年12月1日,0"),
                         QStringLiteral("A003,王五,南庄,0,100年1月1日,5551234"),
                         QStringLiteral("0004,007,1-2,1.5,2009年1月5日,0"),
                     }));
}

} // namespace
