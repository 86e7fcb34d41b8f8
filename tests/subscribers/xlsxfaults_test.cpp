// The .xlsx reader meets damaged and made-up workbooks: each is read or refused,
// naming the part and line, at once and without crashing.
#include "subscribers/sheetfile.h"

#include "support/tempdir.h"
#include "workbooks.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// The name and address of three households, as shared strings 0..5.
const QByteArray kStrings = stringsXml("<si><t>姓名</t></si><si><t>住址</t></si>\n"
                                       "<si><t>张三</t></si><si><t>东庄1号</t></si>\n"
                                       "<si><t>李四</t></si><si><t>西庄2号</t></si>");
// Each v is an index into kStrings, so the sheet reads as three rows of name and address only
// together with that part. The only <v>5</v> sits in B3, which lets the stored-sheet case below
// find its digit by searching for that markup.
const QByteArray kRows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>\n"
                         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"s\"><v>3</v></c></row>\n"
                         "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>4</v></c><c r=\"B3\" t=\"s\"><v>5</v></c></row>";

// Writes the parts to one fixed file name in dir, replacing the workbook of the previous call, and
// reads it back. A failed assertion in writeZip returns from writeZip alone, so the read still
// runs here and the test is marked as failed.
Result<Sheet> readParts(const TempDir &dir, const Parts &parts, int method = Z_DEFLATED)
{
    const QString path = dir.file(QStringLiteral("用户.xlsx"));
    writeZip(path, parts, method);
    return readXlsx(path);
}

// Where a part's packed bytes lie in a zip file: after its local header, up to
// the next header.
std::pair<qsizetype, qsizetype> packedPart(const QByteArray &zip, const QString &name)
{
    // The first local file header. Searching from here makes the next search find the name in the
    // part's own local header, which comes before the central directory where the names appear
    // again.
    const qsizetype header = zip.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype named = zip.indexOf(name.toUtf8(), header);
    // In a local header the two bytes just before the name hold the length of the extra field, low
    // byte first. The data starts only after the name and that extra field, so leaving it out
    // would aim the change at header bytes instead of content.
    const int extra = uchar(zip[named - 2]) | uchar(zip[named - 1]) << 8;
    const qsizetype start = named + name.toUtf8().size() + extra;
    // The part written last has no local header after it, so its range ends at the first central
    // directory entry instead.
    qsizetype end = zip.indexOf(QByteArray("PK\x03\x04", 4), start);
    if (end < 0)
        end = zip.indexOf(QByteArray("PK\x01\x02", 4), start);
    return {start, end};
}

} // namespace

// Every case starts from a freshly written workbook with exactly one byte changed in one part, so
// the refusal can come from nothing else. The message has to name the damaged part, not merely
// report a failure.
TEST(XlsxFaults, OneChangedByteInAPartIsRefusedNamingThePart)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("用户.xlsx"));
    struct Case {
        const char *what;
        QString part;
        int method;
        // A fraction of the packed range, from 0.0 for its first byte. A negative value means no
        // fraction: the digit in <v>5</v> is changed instead, which can be searched for only while
        // the part is stored unpacked.
        double at; // where in the part's packed bytes
    } const cases[] = {
        {"packed sheet, first byte", kSheetPart, Z_DEFLATED, 0.0},
        {"packed sheet, middle", kSheetPart, Z_DEFLATED, 0.5},
        {"packed sheet, near the end", kSheetPart, Z_DEFLATED, 0.9},
        {"packed shared strings, middle", kStringsPart, Z_DEFLATED, 0.5},
        // Stored, the change still reads as markup: only the checksum finds it.
        {"stored sheet, a text's digit", kSheetPart, 0, -1},
        {"stored shared strings, middle", kStringsPart, 0, 0.6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The assertions inside writeZip end only writeZip, so this wrapper is what stops the test
        // before it would patch a workbook that was not fully written.
        ASSERT_NO_FATAL_FAILURE(writeZip(path, {{kStringsPart, kStrings}, {kSheetPart, sheetXml(kRows)}}, c.method));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray zip = file.readAll();
        const auto [start, end] = packedPart(zip, c.part);
        // Scaling by the length less one keeps the offset inside the part: in a range of 101
        // bytes, 0.5 gives start + 50. In the other branch, 3 skips the characters of <v> to land
        // on the digit itself.
        const qsizetype at = c.at >= 0 ? start + qsizetype(double(end - start - 1) * c.at) : zip.indexOf("<v>5</v>", start) + 3;
        // XOR with a nonzero mask is certain to change the byte. With 0x01 the digit 5 (0x35)
        // becomes 4 (0x34), still a valid index into the six shared strings, so the sheet would
        // parse and merely show a wrong address.
        zip[at] = char(zip[at] ^ (c.at >= 0 ? 0x5a : 0x01)); // a digit stays a digit
        // readAll() left the position at the end; without going back, the write would append a
        // second copy instead of replacing the bytes in place.
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(zip), zip.size());
        // Closing flushes the changed bytes, so that readXlsx, which opens the path on its own,
        // sees them.
        file.close();

        const Result<Sheet> read = readXlsx(path);
        EXPECT_FALSE(read.isOk());
        EXPECT_TRUE(read.message().contains(c.part)) << read.message().toStdString();
    }
}

TEST(XlsxFaults, AMalformedOrOutOfBoundsPartIsRefusedNamingThePartAndLine)
{
    TempDir dir;
    struct Case {
        const char *what;
        Parts parts;
        QStringList named; // what the refusal names
    };
    // The references sit right at or far beyond the limits. XFE is 24*676 + 6*26 + 5 = 16385, one
    // past the last column XFD. LLLLLLL comes to 3855268884, more than a signed 32-bit integer
    // holds. AATYHWUU comes to 8589934595, which is 2*2^32 + 3, so 32-bit arithmetic would take it
    // for column 3, C. Index 6 is the first past the shared strings 0 to 5. Rows and cells without
    // a reference are counted by position, and the same limits apply to them.
    const std::vector<Case> cases{
        {"shared strings cut short in line 4",
         {{kStringsPart, stringsXml("<si><t>姓名</t></si>\n<si><t>住址</t></si>\n<si><t>张三</t><si>")}, {kSheetPart, sheetXml(kRows)}},
         {kStringsPart, QStringLiteral("第4行")}},
        {"shared strings with entities declared",
         {{kStringsPart, "<?xml version=\"1.0\"?>\n<!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaaaaaaaa\">]>\n<sst><si><t>&a;&a;</t></si></sst>"},
          {kSheetPart, sheetXml(kRows)}},
         {kStringsPart, QStringLiteral("DTD")}},
        {"styles malformed in line 2",
         {{kStylesPart, "<?xml version=\"1.0\"?>\n<styleSheet><cellXfs><xf numFmtId=\"14\"></cellXfs></styleSheet>"},
          {kStringsPart, kStrings}, {kSheetPart, sheetXml(kRows)}},
         {kStylesPart, QStringLiteral("第2行")}},
        {"workbook malformed",
         {{QStringLiteral("xl/workbook.xml"), "<?xml version=\"1.0\"?>\n<workbook><sheets><sheet r:id=\"rId1\"/></sheets>"},
          {kSheetPart, sheetXml(kRows)}},
         {QStringLiteral("xl/workbook.xml")}},
        {"a shared text index that is not a number",
         {{kStringsPart, kStrings}, {kSheetPart, sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>\n<row r=\"2\"><c r=\"B2\" t=\"s\"><v>x1</v></c></row>")}},
         {kSheetPart, QStringLiteral("第3行"), QStringLiteral("B2"), QStringLiteral("x1")}},
        {"a shared text index past the last",
         {{kStringsPart, kStrings}, {kSheetPart, sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>6</v></c></row>")}},
         {kSheetPart, QStringLiteral("A1"), QStringLiteral("“6”")}},
        {"a negative shared text index",
         {{kStringsPart, kStrings}, {kSheetPart, sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>-1</v></c></row>")}},
         {kSheetPart, QStringLiteral("A1")}},
        {"a column reference that overflows",
         {{kSheetPart, sheetXml("<row r=\"1\"><c r=\"LLLLLLL1\"><v>1</v></c></row>")}}, {kSheetPart, QStringLiteral("LLLLLLL1")}},
        {"a column reference that wraps to C",
         {{kSheetPart, sheetXml("<row r=\"1\"><c r=\"C1\"><v>1</v></c><c r=\"AATYHWUU1\"><v>2</v></c></row>")}},
         {kSheetPart, QStringLiteral("AATYHWUU1")}},
        {"the column after XFD", {{kSheetPart, sheetXml("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")}}, {QStringLiteral("XFE1")}},
        {"a cell reference without a row", {{kSheetPart, sheetXml("<row r=\"1\"><c r=\"B\"><v>1</v></c></row>")}}, {QStringLiteral("“B”")}},
        {"a row number far past the sheet's last",
         {{kSheetPart, sheetXml("<row r=\"1\"/>\n<row r=\"2000000000\"><c><v>1</v></c></row>")}},
         {kSheetPart, QStringLiteral("第3行"), QStringLiteral("2000000000")}},
        {"the row after the sheet's last", {{kSheetPart, sheetXml("<row r=\"1048577\"/>")}}, {QStringLiteral("1048577")}},
        {"rows out of order", {{kSheetPart, sheetXml("<row r=\"5\"/><row r=\"3\"/>")}}, {QStringLiteral("“3”")}},
        {"a row number that is not a number", {{kSheetPart, sheetXml("<row r=\"x\"/>")}}, {QStringLiteral("“x”")}},
        {"cells past the last column", {{kSheetPart, sheetXml("<row>" + QByteArray("<c/>").repeated(16385) + "</row>")}},
         {kSheetPart, QStringLiteral("16384")}},
        {"rows past the sheet's last", {{kSheetPart, sheetXml(QByteArray("<row/>").repeated(1048577))}},
         {kSheetPart, QStringLiteral("1048576")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Result<Sheet> read = readParts(dir, c.parts);
        EXPECT_FALSE(read.isOk());
        // A refusal alone is not enough, since a workbook could be turned down for another reason;
        // every listed fragment has to appear in the message.
        for (const QString &named : c.named)
            EXPECT_TRUE(read.message().contains(named)) << read.message().toStdString() << " lacks " << named.toStdString();
    }
}

TEST(XlsxFaults, OddButSoundSheetsReadAsSpreadsheetProgramsShowThem)
{
    TempDir dir;
    const QByteArray dateStyle = "<?xml version=\"1.0\"?><styleSheet><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
                                 "</cellXfs></styleSheet>";
    struct Case {
        const char *what;
        Parts parts;
        // Left empty, this means that the loop checks only that the workbook can be read.
        std::vector<QStringList> rows;
    };
    // In the styles case cellXfs has entries 0 and 1 only, so -100000000, 2 and x leave 39882 a
    // plain number, while style 1 with date format 14 shows it as 2009-03-10. Blank cells are kept
    // between filled ones but dropped at the end of a row, and a row not given reads as an empty
    // list. A formula yields its stored value, and of two cells for one column the later wins. The
    // third entry is used again by position after the loop, so its place matters.
    const std::vector<Case> cases{
        {"phonetic guides are not the text",
         {{kStringsPart, stringsXml("<si><t>张三</t><rPh sb=\"0\" eb=\"2\"><t>zhāng sān</t></rPh><phoneticPr fontId=\"1\"/></si>"
                                    "<si><r><t>东庄</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">1 号</t></r>"
                                    "<rPh sb=\"0\" eb=\"2\"><t>dōng zhuāng</t></rPh></si>")},
          {kSheetPart, sheetXml("<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c>"
                                "<c t=\"inlineStr\"><is><t>李四</t><rPh sb=\"0\" eb=\"2\"><t>lǐ sì</t></rPh></is></c></row>")}},
         {{QStringLiteral("张三"), QStringLiteral("东庄1 号"), QStringLiteral("李四")}}},
        {"a style number no style has",
         {{kStylesPart, dateStyle},
          {kSheetPart, sheetXml("<row r=\"1\"><c s=\"-100000000\"><v>39882</v></c><c s=\"2\"><v>39882</v></c>"
                                "<c s=\"x\"><v>39882</v></c><c s=\"1\"><v>39882</v></c></row>")}},
         {{QStringLiteral("39882"), QStringLiteral("39882"), QStringLiteral("39882"), QStringLiteral("2009-03-10")}}},
        {"the last column and row of a sheet, after a gap",
         {{kSheetPart, sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"C1048576\"><v>2</v></c></row>")}},
         {}},
        {"cells in any order, empty ones and formulas",
         {{kSheetPart, sheetXml("<row r=\"2\"><c r=\"C2\"><v>3</v></c><c r=\"A2\"><f>1+0</f><v>1</v></c><c r=\"B2\" s=\"1\"/>"
                                "<c r=\"D2\" t=\"s\"/></row>")}},
         {{}, {QStringLiteral("1"), QString(), QStringLiteral("3")}}},
        {"empty shared texts inside and at the end of rows, and a column given twice",
         {{kStringsPart, stringsXml("<si><t></t></si><si><t>张三</t></si><si><t>东庄</t></si>")},
          {kSheetPart, sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
                                "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>0</v></c></row>"
                                "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"A2\"><v>5</v></c>"
                                "<c r=\"B2\"><v>7</v></c><c r=\"B2\" t=\"s\"><v>2</v></c></row>"
                                "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c></row>")}},
         {{QStringLiteral("张三"), QString(), QStringLiteral("东庄")}, {QStringLiteral("5"), QStringLiteral("东庄")}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Result<Sheet> read = readParts(dir, c.parts);
        ASSERT_TRUE(read.isOk()) << read.message().toStdString();
        // The case with the gap is left out here because rowsOf would build a list for each of its
        // 1048576 rows.
        if (!c.rows.empty())
            EXPECT_EQ(rowsOf(*read), c.rows);
    }
    // A gap of a million empty rows keeps nothing for them.
    const Result<Sheet> gap = readParts(dir, cases[2].parts);
    ASSERT_TRUE(gap.isOk());
    EXPECT_EQ(gap->rowCount(), 1048576);
    // One cell for row 1 and three for the last row, whose C cell follows two blanks; the 1048574
    // rows between add none.
    EXPECT_EQ(gap->cellCount(), 4);
    EXPECT_EQ(gap->row(0), QStringList{QStringLiteral("1")});
    EXPECT_EQ(gap->row(500000), QStringList());
    // Rows are indexed from 0, so 1048575 is the sheet's row 1048576.
    EXPECT_EQ(gap->row(1048575), (QStringList{QString(), QString(), QStringLiteral("2")}));
}

// The blanks stand where markup allows white space, so size is what is wrong with the inflated
// part. One case each covers the shared strings, the sheet and the styles.
TEST(XlsxFaults, APartThatUnpacksFarBeyondARealSheetIsRefusedEarly)
{
    TempDir dir;
    // 64 MiB of blanks packs to some 64 KiB: a thousand to one.
    const QByteArray blanks(64 << 20, ' ');
    struct Case {
        const char *what;
        Parts parts;
        QString named;
    };
    const std::vector<Case> cases{
        {"shared strings", {{kStringsPart, stringsXml("<si><t>姓名</t></si>" + blanks)}, {kSheetPart, sheetXml(kRows)}}, kStringsPart},
        {"sheet", {{kStringsPart, kStrings}, {kSheetPart, sheetXml(kRows + blanks)}}, kSheetPart},
        {"styles", {{kStylesPart, "<styleSheet>" + blanks + "</styleSheet>"}, {kSheetPart, sheetXml(kRows)}}, kStylesPart},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Result<Sheet> read = readParts(dir, c.parts);
        EXPECT_FALSE(read.isOk());
        EXPECT_TRUE(read.message().contains(c.named)) << read.message().toStdString();
        // The reason is checked as well as the part. With a single shared string the sheet's
        // indices up to 5 would be refused too, so only this word shows that the size was what
        // stopped the reading.
        EXPECT_TRUE(read.message().contains(QStringLiteral("过大"))) << read.message().toStdString();
    }
}
