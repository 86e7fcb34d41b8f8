/*
 * Checks that tables are read into a Sheet of text rows from CSV bytes, from the program's own
 * .xls export and from .xlsx files. The CSV tests hand bytes straight to readCsv with a chosen
 * encoding or with Detect, and compare both the rows and the encoding reported. The other formats
 * go through files on disk, either by readSheetFile or directly by readXlsx. Two rules run through
 * all of it: blank cells and lines inside the data keep their place, and input that cannot be read
 * is refused with a message that helps the user find the cause.
 */
#include "subscribers/sheetfile.h"

#include "common/gbk.h"
#include "printing/spreadsheetexport.h"
#include "storage/recorddb.h"
#include "storage/layouts.h"
#include "support/fixedclock.h"
#include "support/tempdir.h"
#include "workbooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace vendrel;
using vendrel::test::rowsOf;
using vendrel::test::writeZip;

namespace {

// Finds a file in the data folder beside this source. __FILE__ may be relative to the build
// folder, so it is resolved from the parent of the program's folder; if it is absolute,
// QDir::filePath returns it unchanged and that folder plays no part.
QString dataFile(const QString &name)
{
    const QString source = QString::fromUtf8(__FILE__);
    const QDir compiledIn(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    return QFileInfo(compiledIn.filePath(source)).dir().filePath(QStringLiteral("data/") + name);
}

// The value is taken without a check, so the text must be one that GBK can encode.
QByteArray gbkBytes(const QString &text)
{
    return gbk::encode(text).value();
}

const QStringList kHeader{QStringLiteral("姓名"), QStringLiteral("用户编号"), QStringLiteral("住址")};

} // namespace

// The same text in different bytes must give the same rows, and the sheet must report which
// encoding was used.
TEST(SheetFile, CsvIsReadAsGbkOrUtf8AsDetectedOrAsChosen)
{
    // Packs the usual hazards into one text: a comma, doubled quotes and a line break inside
    // quotes, an empty field, and both kinds of line end. The blank line at the very end must not
    // become a fourth row.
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
    ASSERT_TRUE(wrong.isOk());
    // Reading still succeeds with the wrong choice; only the header no longer matches.
    EXPECT_NE(wrong->row(0), kHeader);
}

// A quote has its special meaning only at the start of a field, where leading blanks are passed
// over. Elsewhere it is an ordinary character, so 张"三 does not swallow the lines after it.
TEST(SheetFile, CsvQuotesAreReadAsLibreOfficeReadsThem)
{
    struct Case {
        const char *what;
        QString text;
        std::vector<QStringList> rows;
    };
    // In the last case \r\n and a lone \r each end a line: after b the first \r closes its line
    // and the following \r\n closes an empty one, which gives a, blank, b, blank, c.
    const std::vector<Case> cases{
        {"a quote inside a field is a character of it", QStringLiteral("姓名,住址\r\n张\"三,东庄1号\r\n李四,西庄2号\r\n王五\",南庄3号\r\n"),
         {kHeader.mid(0, 1) << kHeader[2], {QStringLiteral("张\"三"), QStringLiteral("东庄1号")},
          {QStringLiteral("李四"), QStringLiteral("西庄2号")}, {QStringLiteral("王五\""), QStringLiteral("南庄3号")}}},
        {"a quoted field with text after its closing quote stands as it is", QStringLiteral("\"东庄\"3号,x\n"),
         {{QStringLiteral("\"东庄\"3号"), QStringLiteral("x")}}},
        {"blanks before a quoted field", QStringLiteral("  \"李,四\",x\n"), {{QStringLiteral("李,四"), QStringLiteral("x")}}},
        {"empty fields and a last line without its end", QStringLiteral("a,,\"\"\n,b"),
         {{QStringLiteral("a"), QString(), QString()}, {QString(), QStringLiteral("b")}}},
        {"a blank line inside keeps the lines after it in place", QStringLiteral("a\r\n\r\nb\r\r\nc\r"),
         {{QStringLiteral("a")}, {}, {QStringLiteral("b")}, {}, {QStringLiteral("c")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The encoding is fixed, so a failure here comes from the splitting and not from
        // detection.
        const Result<Sheet> sheet = readCsv(c.text.toUtf8(), TextEncoding::Utf8);
        ASSERT_TRUE(sheet.isOk()) << sheet.message().toStdString();
        EXPECT_EQ(rowsOf(*sheet), c.rows);
    }
}

TEST(SheetFile, CsvTextThatCannotBeReadWhollyIsRefusedNamingTheLine)
{
    const QString text = QStringLiteral("姓名,住址\r\n张三,东庄1号\r\n李四,西庄2号\r\n");
    // Encodes the text with its byte-order mark and appends the tail as raw bytes, so a case can
    // add something that no encoder would produce.
    const auto utf16 = [&](QStringConverter::Encoding encoding, const QByteArray &tail) {
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        return QByteArray(encoder.encode(text)) + tail;
    };
    // Read: UTF-16 with its byte-order mark, either way round.
    for (const QByteArray &bytes : {utf16(QStringConverter::Utf16LE, {}), utf16(QStringConverter::Utf16BE, {})}) {
        const Result<Sheet> sheet = readCsv(bytes, TextEncoding::Detect);
        ASSERT_TRUE(sheet.isOk()) << sheet.message().toStdString();
        EXPECT_EQ(sheet->encoding, TextEncoding::Utf16);
        EXPECT_EQ(sheet->rowCount(), 3);
        // Rows count from 0, so row 2 is the third line of the text.
        EXPECT_EQ(sheet->row(2), (QStringList{QStringLiteral("李四"), QStringLiteral("西庄2号")}));
    }
    struct Case {
        const char *what;
        QByteArray bytes;
        TextEncoding encoding;
        QString line;
    };
    const QByteArray gbk = gbkBytes(text);
    const qsizetype third = gbk.indexOf(gbkBytes(QStringLiteral("李")));
    const std::vector<Case> cases{
        {"a quote that never closes", gbkBytes(QStringLiteral("姓名,住址\r\n张三,\"东庄1号\r\n李四,西庄2号\r\n")), TextEncoding::Detect,
         QStringLiteral("第2行")},
        {"a broken GBK sequence", QByteArray(gbk).replace(third + 1, 1, " "), TextEncoding::Detect, QStringLiteral("第3行")},
        {"half a GBK character at the end", gbk + gbkBytes(QStringLiteral("王")).left(1), TextEncoding::Gbk, QStringLiteral("第4行")},
        {"UTF-16 without its mark", utf16(QStringConverter::Utf16LE, {}).mid(2), TextEncoding::Detect, QStringLiteral("第1行")},
        {"UTF-16 cut inside a character", utf16(QStringConverter::Utf16LE, "x"), TextEncoding::Detect, QStringLiteral("第4行")},
        {"UTF-16 half a pair", utf16(QStringConverter::Utf16LE, QByteArray("\x3d\xd8" "a\0", 4)), TextEncoding::Detect,
         QStringLiteral("第4行")},
        {"rows past the last a sheet holds", QByteArray("a\n").repeated(kMaxSheetRows) + "\n\nb", TextEncoding::Detect,
         QStringLiteral("第1048579行")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Result<Sheet> sheet = readCsv(c.bytes, c.encoding);
        EXPECT_FALSE(sheet.isOk());
        EXPECT_TRUE(sheet.message().contains(c.line)) << sheet.message().toStdString();
    }
}

// Makes a list, exports it and reads the result back, so the exporter and the reader are held to
// the same format.
TEST(SheetFile, TheProgramsOwnSpreadsheetExportIsReadBack)
{
    test::TempDir dir;
    test::FixedClock clock;
    const QString listPath = dir.file(QStringLiteral("xdqd.kvf"));
    ASSERT_TRUE(RecordDb::create(listPath, subscriberFields(), clock.now()).isOk());
    {
        // The inner block ends the life of this exclusive handle before the export opens the same
        // list.
        auto list = RecordDb::open(listPath, ShareMode::Exclusive);
        ASSERT_TRUE(list.isOk());
        // The ampersand, angle brackets and quotes must come back exactly as they went in.
        ASSERT_TRUE((*list)->add({{sub::Name, QStringLiteral("A&B <李>")}, {sub::Address, QStringLiteral("东庄\"3\"号")},
                                  {sub::Arrears, 20.5}, {sub::PaidUntil, QDateTime(QDate(2009, 3, 10), QTime())}})
                        .isOk());
    }
    LocalFileSystem fs;
    const QString xls = dir.file(QStringLiteral("清单.xls"));
    ASSERT_TRUE(exportSpreadsheet(fs, listPath, xls).isOk());

    const Result<Sheet> sheet = readSheetFile(fs, xls, TextEncoding::Detect);
    ASSERT_TRUE(sheet.isOk()) << sheet.message().toStdString();
    // One row of column titles and one for the single record.
    ASSERT_EQ(sheet->rowCount(), 2);
    EXPECT_EQ(sheet->row(0).mid(0, 2), (QStringList{QStringLiteral("用户名称"), QStringLiteral("用户地址")}));
    EXPECT_EQ(sheet->row(1).mid(0, 2), (QStringList{QStringLiteral("A&B <李>"), QStringLiteral("东庄\"3\"号")}));
    // Looked for anywhere in the row, so these two checks do not depend on the column order. The
    // date comes back as the text the export wrote, not in the dashed form that dates from an
    // .xlsx take.
    EXPECT_TRUE(sheet->row(1).contains(QStringLiteral("20.5")));
    EXPECT_TRUE(sheet->row(1).contains(QStringLiteral("2009年3月10日")));

    // Another program's binary .xls is refused with advice.
    ASSERT_TRUE(fs.writeAll(xls, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')));
    // The file still has the name that was read successfully above, so the content decides and not
    // the extension.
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
    // Seven texts under eight headings: an empty last cell adds nothing to the row, so a reader of
    // rows must not count on the full width. The date is given as 2009-03-10, and the phone keeps
    // all its digits without an exponent.
    EXPECT_EQ(sheet->row(1), (QStringList{QStringLiteral("张三"), QStringLiteral("A001"), QStringLiteral("东庄3号"),
                                          QStringLiteral("13912345678"), QStringLiteral("2009-03-10"), QStringLiteral("10"),
                                          QStringLiteral("120.5")}));
    EXPECT_EQ(sheet->row(2).mid(0, 5), (QStringList{QStringLiteral("李,四"), QStringLiteral("A002"), QStringLiteral("西庄12号"),
                                                    QStringLiteral("0371-6123456"), QStringLiteral("2008-12-01")}));
    // value() returns an empty string when a row is too short, so a missing cell fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(sheet->row(3).value(7), QStringLiteral("说\"好\"的"));
}

// A sheet built by hand, with cells and a whole row left out, to show that positions come from the
// references such as C1 and not from the order of the elements.
TEST(SheetFile, AnXlsxWithInlineTextGapsAndRichTextIsReadCellByCell)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("made.xlsx"));
    // B1 and row 2 are absent. The cells cover four ways of holding a value: an index into the
    // shared strings, inline text, a plain number and a text stored as str.
    const QByteArray sheet =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>住址</t></is></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\"><v>7</v></c><c r=\"C3\" t=\"str\"><v>东庄1号</v></c></row>"
        "</sheetData></worksheet>";
    // Entry 1 is split into two formatted runs, 张 and 三, which must be joined into 张三 when A3
    // refers to it.
    const QByteArray strings = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                               "<si><t>姓名</t></si><si><r><t>张</t></r><r><rPr/><t>三</t></r></si></sst>";
    // A fatal failure inside writeZip would only return from that function; the wrapper ends this
    // test as well.
    ASSERT_NO_FATAL_FAILURE(writeZip(path, {{QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
                                            {QStringLiteral("xl/sharedStrings.xml"), strings}}));
    const Result<Sheet> read = readXlsx(path);
    ASSERT_TRUE(read.isOk()) << read.message().toStdString();
    // The gap at B1 becomes an empty text that keeps 住址 in the third column, and the absent row 2
    // becomes an empty row that keeps the household in row 3.
    const std::vector<QStringList> rows{{QStringLiteral("姓名"), QString(), QStringLiteral("住址")},
                                        {},
                                        {QStringLiteral("张三"), QStringLiteral("7"), QStringLiteral("东庄1号")}};
    EXPECT_EQ(rowsOf(*read), rows);

    // Not a zip, and a zip without a sheet: refused, naming the file.
    LocalFileSystem fs;
    // Overwrites the good workbook with plain text under the same name.
    ASSERT_TRUE(fs.writeAll(path, "姓名,住址\r\n"));
    EXPECT_TRUE(readXlsx(path).message().contains(path));
    ASSERT_NO_FATAL_FAILURE(writeZip(path, {{QStringLiteral("other.txt"), "x"}}));
    EXPECT_TRUE(readXlsx(path).message().contains(QStringLiteral("找不到工作表")));
}
