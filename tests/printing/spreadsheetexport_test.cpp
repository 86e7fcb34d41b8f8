// The spreadsheet export: the exact bytes of a small list, escaping, failures that
// leave no half file, and (where LibreOffice is installed) that a spreadsheet
// program reads the workbook.
#include "printing/spreadsheetexport.h"

#include "common/gbk.h"
#include "printing/listfixture.h"
#include "platform/filesystem.h"
#include "support/tempdir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString dataFile(const QString &name)
{
    return QDir(QStringLiteral(VENDREL_TEST_SOURCE_DIR)).filePath(QStringLiteral("data/") + name);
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
    ASSERT_TRUE(exportSpreadsheet(files, list, xls, [&](int done, int total) { steps.append({done, total}); }));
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

TEST_F(SpreadsheetExport, CellTextsAreEscapedSoTheyShowAsTyped)
{
    writeList(list, {{QStringLiteral("<b>"), QStringLiteral("张&李"), QStringLiteral("\"东\"庄'3'>"), 1, {}, 0}});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    auto db = RecordDb::open(list);
    ASSERT_TRUE(db);
    ASSERT_TRUE(writeSpreadsheet(**db, buffer));
    const QString text = gbk::decode(buffer.data());
    EXPECT_TRUE(text.contains(QStringLiteral("style='height:15.75pt'>&lt;b&gt;</td>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<td class=xl24>张&amp;李</td>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<td class=xl24>&quot;东&quot;庄&#39;3&#39;&gt;</td>")));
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

    // A device that refuses the bytes makes the export fail.
    auto db = RecordDb::open(list);
    ASSERT_TRUE(db);
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(writeSpreadsheet(**db, readOnly));
}

// A spreadsheet program opens the workbook: LibreOffice converts it to CSV with
// the same rows and values.
TEST_F(SpreadsheetExport, SpreadsheetProgramReadsTheRowsAndValues)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    writeList(list, threeSubscribers());
    ASSERT_TRUE(exportSpreadsheet(files, list, xls));

    QProcess office;
    office.setWorkingDirectory(dir.path());
    const QString profile = QUrl::fromLocalFile(dir.file(QStringLiteral("profile"))).toString();
    // Filter options: comma, double quote, UTF-8 output.
    office.start(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                           QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                           QStringLiteral("--outdir"), dir.path(), xls});
    ASSERT_TRUE(office.waitForFinished(120000));
    const QString csv = QString::fromUtf8(readFile(dir.file(QStringLiteral("表1.csv"))));
    ASSERT_FALSE(csv.isEmpty()) << office.readAllStandardError().toStdString();
    QStringList lines = csv.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("用户编号,用户名称,用户地址,欠费金额,收视结止,联系电话"),
                         QStringLiteral("A001,张三,东庄3号,10,2009年3月10日,13912345678"),
                         QStringLiteral("A002,李四,西庄12号,20.5,2008年12月1日,0"),
                         QStringLiteral("A003,王五,南庄,0,100年1月1日,5551234"),
                     }));
}

} // namespace
