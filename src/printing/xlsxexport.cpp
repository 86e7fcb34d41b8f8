#include "printing/xlsxexport.h"

#include "printing/householdcolumns.h"
#include "storage/recorddb.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QFileDevice>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>

namespace vendrel {

namespace {

const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

const char kPackageRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

const char kWorkbook[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";

const char kWorkbookRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// The font of the .xls export (宋体 12 pt). Style 1 is the text number format
// (49, "@"), as the .xls gives its text cells: what is typed into such a cell later
// stays as typed too.
const char16_t kStyles[] =
    uR"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    uR"(<fonts count="1"><font><sz val="12"/><name val="宋体"/><family val="3"/><charset val="134"/></font></fonts>)"
    uR"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    uR"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    uR"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    uR"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    uR"(<xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>)"
    uR"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    uR"(</styleSheet>)";

const char kSheetPart[] = "xl/worksheets/sheet1.xml";
const char kSheetStart[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";

// Rows are handed to the zip in pieces of about this size rather than one by one.
constexpr qsizetype kChunk = 256 * 1024;
// Without zip64 (which some spreadsheet programs refuse) a part holds at most this.
constexpr qint64 kPartLimit = 0xFFFFFFFFLL;
// The fastest deflate: the sheet's markup repeats row after row and packs well even
// so, and the whole export takes about two thirds of its time at the default level.
constexpr int kLevel = 1;

const Status kWriteFailed =
    Status::error(StatusCode::Io, QStringLiteral("写入 .xlsx 文件失败，磁盘可能已满或不能写入"));

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Whether text holds _xHHHH_ at i: spreadsheet programs read that as a character
// code, so a text that holds it literally has its underscore escaped.
bool looksLikeCharCode(QStringView text, qsizetype i)
{
    return i + 7 <= text.size() && text[i + 1] == u'x' && isHex(text[i + 2]) && isHex(text[i + 3])
           && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == u'_';
}

// A cell text as the UTF-8 of an XML element's content: & < > as entities, CR as a
// character reference (a parser would make it LF), and the other control
// characters, which XML cannot carry at all, as the workbook's own _xHHHH_ codes.
class CellText {
public:
    // The text of GBK bytes, valid until the next call.
    QStringView decoded(QByteArrayView gbk)
    {
        m_text.resize(m_gbk.requiredSpace(gbk.size()));
        m_text.truncate(m_gbk.appendToBuffer(m_text.data(), gbk) - m_text.constData());
        return m_text;
    }

    void append(QByteArray &out, QStringView text)
    {
        qsizetype plain = 0; // start of the run not yet written
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            const char *entity = c == u'&' ? "&amp;" : c == u'<' ? "&lt;" : c == u'>' ? "&gt;" : c == u'\r' ? "&#13;" : nullptr;
            const bool code = !entity && ((c < u' ' && c != u'\t' && c != u'\n') || (c == u'_' && looksLikeCharCode(text, i)));
            if (!entity && !code)
                continue;
            appendUtf8(out, text.sliced(plain, i - plain));
            if (entity)
                out += entity;
            else
                out += "_x" + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0') + '_';
            plain = i + 1;
        }
        appendUtf8(out, text.sliced(plain));
    }

private:
    void appendUtf8(QByteArray &out, QStringView text)
    {
        const qsizetype at = out.size();
        out.resize(at + m_utf8.requiredSpace(text.size()));
        out.truncate(m_utf8.appendToBuffer(out.data() + at, text) - out.constData());
    }

    QStringDecoder m_gbk{"GBK"};
    QStringEncoder m_utf8{QStringEncoder::Utf8};
    QString m_text;
};

// A text cell; an empty text is an empty cell. xml:space keeps the white space at
// the ends of a text, which a reader may otherwise drop.
void appendTextCell(QByteArray &out, CellText &cells, QStringView text)
{
    if (text.isEmpty()) {
        out += R"(<c s="1"/>)";
        return;
    }
    out += isBlank(text.front()) || isBlank(text.back()) ? R"(<c t="inlineStr" s="1"><is><t xml:space="preserve">)"
                                                         : R"(<c t="inlineStr" s="1"><is><t>)";
    cells.append(out, text);
    out += "</t></is></c>";
}

bool isNumeric(FieldType type)
{
    return type == FieldType::Int32 || type == FieldType::Int64 || type == FieldType::Float;
}

// A part of the workbook, readable by all when a zip tool unpacks it (by default the
// entries carry no permissions at all).
QuaZipNewInfo partInfo(const char *name)
{
    QuaZipNewInfo info(QString::fromLatin1(name));
    info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return info;
}

bool writePart(QuaZip &zip, const char *name, const QByteArray &bytes)
{
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, partInfo(name), nullptr, 0, Z_DEFLATED, kLevel))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.getZipError() == ZIP_OK;
}

// The sheet part, fed in chunks; false once the zip has refused a write or the part
// would pass its limit.
class SheetPart {
public:
    explicit SheetPart(QuaZip &zip) : m_file(&zip)
    {
        m_ok = m_file.open(QIODevice::WriteOnly, partInfo(kSheetPart), nullptr, 0, Z_DEFLATED, kLevel);
        m_buffer.reserve(kChunk + 64 * 1024);
    }
    QByteArray &buffer() { return m_buffer; }
    bool tooLarge() const { return m_tooLarge; }

    bool flushIfFull() { return m_buffer.size() < kChunk || flush(); }
    bool flush()
    {
        m_written += m_buffer.size();
        m_tooLarge = m_written > kPartLimit;
        m_ok = m_ok && !m_tooLarge && m_file.write(m_buffer) == m_buffer.size();
        m_buffer.resize(0); // keeps its room
        return m_ok;
    }
    bool finish()
    {
        if (!flush())
            return false;
        m_file.close();
        return m_file.getZipError() == ZIP_OK;
    }

private:
    QuaZipFile m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_ok = false;
    bool m_tooLarge = false;
};

QByteArray rowStart(int r)
{
    return "<row r=\"" + QByteArray::number(r) + "\">";
}

// A number cell: digits, a sign and a point, as the field or column gives them.
void appendNumberCell(QByteArray &out, QByteArrayView text)
{
    out += "<c><v>";
    out += text;
    out += "</v></c>";
}

Status writeSheet(RecordDb &list, SheetPart &sheet, const Progress &progress, const HouseholdColumns *added)
{
    const int nf = list.fieldCount();
    const int n = list.recordCount();
    CellText cells;
    QStringList headings;
    QList<int> fields;
    std::vector<bool> numeric;
    for (int k = 1; k <= nf; ++k) {
        headings << list.field(k).name;
        fields << k;
        numeric.push_back(isNumeric(list.field(k).type));
    }
    if (added)
        for (const HouseholdColumns::Column &column : added->columns) {
            headings << column.heading;
            numeric.push_back(column.numeric);
        }
    QByteArray &out = sheet.buffer();
    out += kSheetStart;
    if (!headings.isEmpty())
        out += R"(<cols><col min="1" max=")" + QByteArray::number(headings.size()) + R"(" width="12" customWidth="1"/></cols>)";
    out += "<sheetData>" + rowStart(1);
    for (const QString &heading : headings)
        appendTextCell(out, cells, heading);
    out += "</row>";

    bool written = true;
    bool cancelled = false;
    int r = 1;
    const Status read = list.scan(fields, [&](const RecordDb::ScanRow &record) {
        out += rowStart(++r);
        for (int i = 0; i < nf; ++i) {
            const QByteArray text = record.gbkText(i);
            if (numeric[size_t(i)])
                appendNumberCell(out, text);
            else
                appendTextCell(out, cells, cells.decoded(text));
        }
        if (added) {
            const QStringList texts = added->texts(record.household());
            for (qsizetype i = 0; i < qsizetype(added->columns.size()); ++i) {
                if (numeric[size_t(nf + i)])
                    appendNumberCell(out, texts.value(i).toLatin1());
                else
                    appendTextCell(out, cells, texts.value(i));
            }
        }
        out += "</row>";
        written = sheet.flushIfFull();
        cancelled = written && !goOn(progress, record.recNo(), n);
        return written && !cancelled;
    });
    if (cancelled)
        return cancelledByOperator();
    if (sheet.tooLarge())
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("清单太大，超过 .xlsx 文件能存放的 4 GB，请存为 .xls"));
    if (!written)
        return kWriteFailed;
    if (!read)
        return read;
    out += "</sheetData></worksheet>";
    return sheet.finish() ? Status::ok() : kWriteFailed;
}

} // namespace

Status writeXlsx(RecordDb &list, QIODevice &out, const Progress &progress, const HouseholdColumns *added)
{
    if (list.recordCount() >= kXlsxMaxRows) {
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("清单有 %1 行，超过 .xlsx 工作表最多能存放的 %2 行，请存为 .xls")
                                 .arg(list.recordCount())
                                 .arg(kXlsxMaxRows - 1));
    }
    QuaZip zip(&out);
    zip.setAutoClose(false); // the caller's device: a QSaveFile is committed by the caller
    zip.setDataDescriptorWritingEnabled(false); // sizes in the local headers, as older readers want
    if (!zip.open(QuaZip::mdCreate))
        return kWriteFailed;
    if (!writePart(zip, "[Content_Types].xml", kContentTypes) || !writePart(zip, "_rels/.rels", kPackageRels)
        || !writePart(zip, "xl/workbook.xml", kWorkbook) || !writePart(zip, "xl/_rels/workbook.xml.rels", kWorkbookRels)
        || !writePart(zip, "xl/styles.xml", QString::fromUtf16(kStyles).toUtf8()))
        return kWriteFailed;
    {
        SheetPart sheet(zip);
        if (Status written = writeSheet(list, sheet, progress, added); !written)
            return written;
    }
    zip.close(); // the central directory
    return zip.getZipError() == ZIP_OK ? Status::ok() : kWriteFailed;
}

} // namespace vendrel
