/*
 * Reads household tables from CSV, from the program's own spreadsheet export and from .xlsx
 * workbooks, and checks that they all arrive as the same kind of Sheet, rows of plain texts. Some
 * inputs are built in memory or in a temporary directory, one is a stored workbook. The CSV test
 * goes through readCsv with a chosen or detected encoding, the others through readSheetFile or
 * readXlsx. Files that can't be read must give a failed result whose message helps the operator.
 */
#include "subscribers/sheetfile.h"

#include "common/gbk.h"
#include "printing/spreadsheetexport.h"
#include "storage/recorddb.h"
#include "storage/layouts.h"
#include "support/fixedclock.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <quazip.h>
#include <quazipfile.h>

using namespace vendrel;

namespace {

// __FILE__ may be a relative path, depending on how the compiler was called. It is then resolved
// against the parent of the executable's directory; an absolute path passes through QDir::filePath
// unchanged, so both forms find the data directory beside this source.
QString dataFile(const QString &name)
{
    const QString source = QString::fromUtf8(__FILE__);
    const QDir compiledIn(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    return QFileInfo(compiledIn.filePath(source)).dir().filePath(QStringLiteral("data/") + name);
}

std::vector<QStringList> rowsOf(const Sheet &sheet)
{
    std::vector<QStringList> rows;
    for (qsizetype r = 0; r < sheet.rowCount(); ++r)
        rows.push_back(sheet.row(r));
    return rows;
}

// The text must be one GBK can carry, since the result is unwrapped without a check.
QByteArray gbkBytes(const QString &text)
{
    return gbk::encode(text).value();
}

// An .xlsx workbook of the given parts, written with QuaZip.
void writeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &parts)
{
    QuaZip zip(path);
    // A failed ASSERT returns from this helper only, not from the test that called it. Callers
    // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a broken
    // workbook.
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto &[name, bytes] : parts) {
        QuaZipFile file(&zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        ASSERT_EQ(file.write(bytes), bytes.size());
        // QuaZip writes one entry at a time, so this one must be closed before the next is opened.
        file.close();
    }
    zip.close();
}

const QStringList kHeader{QStringLiteral("姓名"), QStringLiteral("用户编号"), QStringLiteral("住址")};

} // namespace

TEST(SheetFile, CsvIsReadAsGbkOrUtf8AsDetectedOrAsChosen)
{
    // One text holds the awkward cases of CSV: a comma and a line break inside quotes, doubled
    // quotes, an empty cell, CRLF mixed with LF, and a blank last line. "西庄""12""号" must come out
    // as 西庄"12"号, and the blank line must not add a fourth row.
    const QString text = QStringLiteral("姓名,用户编号,住址\r\n\"李,四\",A002,\"西庄\"\"12\"\"号\"\r\n\"王\n五\",,东庄9号\n\n");
    const std::vector<QStringList> rows{kHeader,
                                        {QStringLiteral("李,四"), QStringLiteral("A002"), QStringLiteral("西庄\"12\"号")},
                                        {QStringLiteral("王\n五"), QString(), QStringLiteral("东庄9号")}};
    struct Case {
        const char *what;
        QByteArray bytes;
        TextEncoding asked;
        TextEncoding readAs;
    };
    // The same rows are expected whatever the encoding. With the byte-order mark this also proves
    // that the mark is dropped, as it would otherwise stick to the first header cell.
    const std::vector<Case> cases{
        {"GBK", gbkBytes(text), TextEncoding::Detect, TextEncoding::Gbk},
        {"UTF-8", text.toUtf8(), TextEncoding::Detect, TextEncoding::Utf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + text.toUtf8(), TextEncoding::Detect, TextEncoding::Utf8},
        {"GBK chosen", gbkBytes(text), TextEncoding::Gbk, TextEncoding::Gbk},
        {"UTF-8 chosen", text.toUtf8(), TextEncoding::Utf8, TextEncoding::Utf8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Result<Sheet> sheet = readCsv(c.bytes, c.asked);
        ASSERT_TRUE(sheet.isOk());
        EXPECT_EQ(sheet->encoding, c.readAs);
        EXPECT_EQ(rowsOf(*sheet), rows);
    }
    // The override is taken at its word: GBK bytes read as UTF-8 give other texts.
    const Result<Sheet> wrong = readCsv(gbkBytes(text), TextEncoding::Utf8);
    // Bytes that are not valid UTF-8 do not make the read fail; the damage shows only in the
    // texts.
    ASSERT_TRUE(wrong.isOk());
    EXPECT_NE(wrong->row(0), kHeader);
}

TEST(SheetFile, TheProgramsOwnSpreadsheetExportIsReadBack)
{
    test::TempDir dir;
    test::FixedClock clock;
    const QString listPath = dir.file(QStringLiteral("xdqd.kvf"));
    ASSERT_TRUE(RecordDb::create(listPath, subscriberFields(), clock.now()).isOk());
    {
        // The block closes this exclusive handle before the export has to open the same list.
        auto list = RecordDb::open(listPath, ShareMode::Exclusive);
        ASSERT_TRUE(list.isOk());
        // The ampersand, angle brackets and quotes would break the exported file if they were not
        // escaped, so they must survive the round trip.
        ASSERT_TRUE((*list)->add({{sub::Name, QStringLiteral("A&B <李>")}, {sub::Address, QStringLiteral("东庄\"3\"号")},
                                  {sub::Arrears, 20.5}, {sub::PaidUntil, QDateTime(QDate(2009, 3, 10), QTime())}})
                        .isOk());
    }
    LocalFileSystem fs;
    const QString xls = dir.file(QStringLiteral("清单.xls"));
    ASSERT_TRUE(exportSpreadsheet(fs, listPath, xls).isOk());

    const Result<Sheet> sheet = readSheetFile(fs, xls, TextEncoding::Detect);
    ASSERT_TRUE(sheet.isOk()) << sheet.message().toStdString();
    // One header row and the one record added above.
    ASSERT_EQ(sheet->rowCount(), 2);
    EXPECT_EQ(sheet->row(0).mid(0, 2), (QStringList{QStringLiteral("用户名称"), QStringLiteral("用户地址")}));
    EXPECT_EQ(sheet->row(1).mid(0, 2), (QStringList{QStringLiteral("A&B <李>"), QStringLiteral("东庄\"3\"号")}));
    EXPECT_TRUE(sheet->row(1).contains(QStringLiteral("20.5")));
    // The export writes dates as Chinese text, so this is what comes back, unlike the ISO form
    // read from date cells in an .xlsx.
    EXPECT_TRUE(sheet->row(1).contains(QStringLiteral("2009年3月10日")));

    // Another program's binary .xls is refused with advice.
    ASSERT_TRUE(fs.writeAll(xls, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')));
    const Result<Sheet> binary = readSheetFile(fs, xls, TextEncoding::Detect);
    ASSERT_FALSE(binary.isOk());
    EXPECT_TRUE(binary.message().contains(QStringLiteral(".xlsx"))) << binary.message().toStdString();
}

TEST(SheetFile, AnXlsxMadeByLibreOfficeIsReadWithItsDatesAndNumbers)
{
    LocalFileSystem fs;
    const Result<Sheet> sheet = readSheetFile(fs, dataFile(QStringLiteral("households.xlsx")), TextEncoding::Detect);
    ASSERT_TRUE(sheet.isOk()) << sheet.message().toStdString();
    ASSERT_EQ(sheet->rowCount(), 4);
    EXPECT_EQ(sheet->row(0), (QStringList{QStringLiteral("姓名"), QStringLiteral("用户编号"), QStringLiteral("住址"),
                                          QStringLiteral("电话"), QStringLiteral("收视结止"), QStringLiteral("欠费金额"),
                                          QStringLiteral("本年累交"), QStringLiteral("备注")}));
    // Dates arrive as yyyy-MM-dd and numbers without padding, such as 10 and 120.5. The row has
    // seven cells under eight headings: the empty remarks at its end are left out, so a row can be
    // shorter than the header.
    EXPECT_EQ(sheet->row(1), (QStringList{QStringLiteral("张三"), QStringLiteral("A001"), QStringLiteral("东庄3号"),
                                          QStringLiteral("13912345678"), QStringLiteral("2009-03-10"), QStringLiteral("10"),
                                          QStringLiteral("120.5")}));
    EXPECT_EQ(sheet->row(2).mid(0, 5), (QStringList{QStringLiteral("李,四"), QStringLiteral("A002"), QStringLiteral("西庄12号"),
                                                    QStringLiteral("0371-6123456"), QStringLiteral("2008-12-01")}));
    // value(7) gives an empty text if the row is too short, where an index would be out of range.
    EXPECT_EQ(sheet->row(3).value(7), QStringLiteral("说\"好\"的"));
}

TEST(SheetFile, AnXlsxWithInlineTextGapsAndRichTextIsReadCellByCell)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("made.xlsx"));
    // Built by hand to leave gaps: cell B1 and the whole of row 2 are absent. Cells must be placed
    // by their references, so 住址 in C1 stays in the third column and row 3 stays third, after an
    // empty row. The cell types differ too: "s" holds an index into the shared strings,
    // "inlineStr" and "str" carry their own text, and B3 is a plain number.
    const QByteArray sheet =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>住址</t></is></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\"><v>7</v></c><c r=\"C3\" t=\"str\"><v>东庄1号</v></c></row>"
        "</sheetData></worksheet>";
    // The second shared string is split into two formatted runs, 张 and 三, which must be joined to
    // 张三.
    const QByteArray strings = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                               "<si><t>姓名</t></si><si><r><t>张</t></r><r><rPr/><t>三</t></r></si></sst>";
    ASSERT_NO_FATAL_FAILURE(writeZip(path, {{QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
                                            {QStringLiteral("xl/sharedStrings.xml"), strings}}));
    const Result<Sheet> read = readXlsx(path);
    ASSERT_TRUE(read.isOk()) << read.message().toStdString();
    const std::vector<QStringList> rows{{QStringLiteral("姓名"), QString(), QStringLiteral("住址")},
                                        {},
                                        {QStringLiteral("张三"), QStringLiteral("7"), QStringLiteral("东庄1号")}};
    EXPECT_EQ(rowsOf(*read), rows);

    // Not a zip, and a zip without a sheet: refused, naming the file.
    LocalFileSystem fs;
    // Plain text takes the place of the workbook at the same path, so the name still ends in .xlsx
    // and only the content is wrong.
    ASSERT_TRUE(fs.writeAll(path, "姓名,住址\r\n"));
    EXPECT_TRUE(readXlsx(path).message().contains(path));
    ASSERT_NO_FATAL_FAILURE(writeZip(path, {{QStringLiteral("other.txt"), "x"}}));
    EXPECT_TRUE(readXlsx(path).message().contains(QStringLiteral("找不到工作表")));
}
