// The first sheet of an .xlsx workbook: the zip container is read with QuaZip,
// the parts inside, as they are unpacked, with Qt's XML stream reader. Every read
// stops at the first fault, and a part that is damaged, malformed or far bigger
// than a real sheet's is refused by its name and line.
#include "subscribers/sheetfile.h"

#include "common/parallel.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>
#include <optional>

namespace vendrel {

namespace {

// The widest and longest sheet spreadsheet programs write (column XFD, row
// 1,048,576).
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = int(kMaxSheetRows);
// Cells kept, counting the empty ones before each row's last: a full sheet of 32
// columns. A gap in the markup costs a few bytes, so without a bound a small part
// could ask for a row of 16,384 cells on every row.
constexpr qsizetype kMaxCells = qsizetype(kMaxRows) * 32;

// What a part may unpack to. Spreadsheet programs' parts pack to between a
// tenth and a twentieth of their size (LibreOffice's sheet of 100,000 households:
// the sheet 11 to 1, its shared strings 19 to 1), while a part made to blow up
// packs to a thousandth; past a hundredth it is refused. Small parts may pack
// better (a styled but empty sheet), hence the floor; and LibreOffice writes some
// 50 bytes of markup a cell, so that the sheet of the most rows an import takes,
// a dozen columns wide, is some 650 MiB, hence the ceiling.
constexpr qint64 kMaxPackRatio = 100;
constexpr qint64 kPartFloor = qint64(32) << 20;
constexpr qint64 kPartCeiling = qint64(1) << 30;

const QLatin1StringView kRef("r");
const QLatin1StringView kType("t");
const QLatin1StringView kStyle("s");

// A part of the workbook as it is unpacked, for the XML reader: it ends with the
// part, or early when the part cannot be unpacked or unpacks to more than limit.
class PartDevice : public QIODevice {
public:
    PartDevice(QuaZip &zip, qint64 limit) : m_file(&zip), m_limit(limit), m_left(limit) {}

    // Opens the zip's current file.
    bool start() { return m_file.open(QIODevice::ReadOnly) && open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_ended; }
    // Why the part ended early; empty when it did not. A part read to its end
    // has its checksum checked here.
    QString failure()
    {
        if (m_ended && m_failure.isEmpty() && m_file.isOpen()) {
            m_file.close();
            if (m_file.getZipError() != UNZ_OK)
                m_failure = QStringLiteral("已损坏（校验和不符）");
        }
        return m_failure;
    }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        if (m_ended)
            return -1;
        if (max <= 0)
            return 0;
        const qint64 n = m_file.read(data, std::min(max, m_left + 1));
        if (n < 0)
            return fail(QStringLiteral("已损坏，无法解压"));
        if (n > m_left)
            return fail(QStringLiteral("解压后超过 %1 MB，过大，不是正常的表格").arg(m_limit >> 20));
        if (n == 0)
            m_ended = true;
        m_left -= n;
        return m_ended ? -1 : n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 fail(const QString &why)
    {
        m_failure = why;
        m_ended = true;
        return -1;
    }

    QuaZipFile m_file;
    const qint64 m_limit;
    qint64 m_left;
    bool m_ended = false;
    QString m_failure;
};

// The workbook's zip, read part by part.
class Workbook {
public:
    explicit Workbook(const QString &path) : m_path(path), m_zip(path) {}

    bool open()
    {
        m_size = QFileInfo(m_path).size();
        return m_zip.open(QuaZip::mdUnzip);
    }
    bool has(const QString &name) { return m_zip.setCurrentFile(name); }
    // Reads part name with read, which stops at the reader's first error
    // (refusals are raised on the reader); a missing part reads as nothing.
    Status readPart(const QString &name, const std::function<void(QXmlStreamReader &)> &read)
    {
        if (!m_zip.setCurrentFile(name))
            return {};
        // A packed size that the file cannot hold is a lie.
        QuaZipFileInfo64 info;
        const qint64 packed = m_zip.getCurrentFileInfo(&info) ? std::min(qint64(info.compressedSize), m_size) : m_size;
        PartDevice part(m_zip, std::clamp(packed * kMaxPackRatio, kPartFloor, kPartCeiling));
        if (!part.start())
            return unreadable(QStringLiteral("%1 无法解压").arg(name));
        QXmlStreamReader xml(&part);
        read(xml);
        if (const QString failure = part.failure(); !failure.isEmpty())
            return unreadable(QStringLiteral("%1 %2").arg(name, failure));
        if (xml.hasError())
            return unreadable(QStringLiteral("%1 第%2行第%3列：%4").arg(name).arg(xml.lineNumber()).arg(xml.columnNumber()).arg(xml.errorString()));
        return {};
    }
    Status unreadable(const QString &why) const
    {
        return Status::error(StatusCode::Damaged, QStringLiteral("无法读取 %1: %2").arg(m_path, why));
    }

private:
    QString m_path;
    QuaZip m_zip;
    qint64 m_size = 0;
};

// The next token; false at the document's end and at its first error. A workbook's
// parts have no document type, and one that declares entities could expand a
// small part without bound.
bool next(QXmlStreamReader &xml)
{
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::DTD)
        xml.raiseError(QStringLiteral("有文档类型声明（DTD），不是表格程序写的"));
    return !xml.hasError() && token != QXmlStreamReader::EndDocument;
}

// The text of the string item or inline string the reader is on: its <t>, or the
// <t> of each of its runs; a phonetic guide (<rPh>) is no part of it.
QString itemText(QXmlStreamReader &xml)
{
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"t") {
            text += xml.readElementText();
        } else if (xml.name() == u"r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"t")
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return text;
}

// A whole number from 1 to max, as an attribute holds it.
std::optional<int> boundedNumber(QStringView text, int max)
{
    bool ok = false;
    const uint n = text.toUInt(&ok);
    if (!ok || n < 1 || n > uint(max))
        return {};
    return int(n);
}

// The column of a cell reference ("C7" -> 2); none past the sheet's limits.
std::optional<int> columnOf(QStringView ref)
{
    int column = 0;
    qsizetype letters = 0;
    for (; letters < ref.size() && letters < 3 && ref[letters] >= u'A' && ref[letters] <= u'Z'; ++letters)
        column = column * 26 + (ref[letters].unicode() - u'A' + 1);
    if (letters == 0 || column > kMaxColumns || !boundedNumber(ref.sliced(letters), kMaxRows))
        return {};
    return column - 1;
}

// The reference of a cell: column 2 of row 7 is "C7".
QString cellName(int column, int row)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

// The shared strings part's texts, kept in one text: a sheet of a county's
// households shares millions of them.
class SharedStrings {
public:
    void read(QXmlStreamReader &xml)
    {
        while (next(xml)) {
            if (xml.isStartElement() && xml.name() == u"si") {
                m_text += itemText(xml);
                m_ends.push_back(m_text.size());
            }
        }
    }
    // The text at index, as a cell gives it; none when there is no such text.
    std::optional<QStringView> at(QStringView index) const
    {
        bool ok = false;
        const qsizetype i = index.toLongLong(&ok);
        if (!ok || i < 0 || i >= qsizetype(m_ends.size()))
            return {};
        const qsizetype start = i == 0 ? 0 : m_ends[size_t(i - 1)];
        return QStringView(m_text).sliced(start, m_ends[size_t(i)] - start);
    }

private:
    QString m_text;
    std::vector<qsizetype> m_ends;
};

// The sheet the workbook lists first, as a part name.
Result<QString> firstSheetPart(Workbook &book)
{
    QString id;
    if (Status read = book.readPart(QStringLiteral("xl/workbook.xml"), [&](QXmlStreamReader &xml) {
            while (id.isEmpty() && next(xml)) {
                if (xml.isStartElement() && xml.name() == u"sheet")
                    for (const QXmlStreamAttribute &a : xml.attributes())
                        if (a.name() == u"id" && a.prefix() == u"r")
                            id = a.value().toString();
            }
        });
        !read)
        return read;
    QString target;
    if (Status read = book.readPart(QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QXmlStreamReader &xml) {
            while (!id.isEmpty() && target.isEmpty() && next(xml)) {
                if (xml.isStartElement() && xml.name() == u"Relationship"
                    && xml.attributes().value(QLatin1StringView("Id")) == id)
                    target = xml.attributes().value(QLatin1StringView("Target")).toString();
            }
        });
        !read)
        return read;
    if (target.isEmpty())
        return QStringLiteral("xl/worksheets/sheet1.xml");
    return target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(QStringLiteral("xl/") + target);
}

// Whether a number format shows a date: the built-in date formats, or a code
// with a day or a year outside quoted text.
bool isDateFormat(int id, const QString &code)
{
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    QString bare = code;
    bare.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]")));
    return bare.contains(u'y', Qt::CaseInsensitive) || bare.contains(u'd', Qt::CaseInsensitive);
}

// For each cell style (the s attribute of a cell), whether it shows a date.
class DateStyles {
public:
    void read(QXmlStreamReader &xml)
    {
        QHash<int, QString> codes;
        bool inCellXfs = false;
        while (next(xml)) {
            if (xml.isStartElement() && xml.name() == u"numFmt")
                codes[xml.attributes().value(QLatin1StringView("numFmtId")).toInt()] =
                    xml.attributes().value(QLatin1StringView("formatCode")).toString();
            else if (xml.isStartElement() && xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (xml.isEndElement() && xml.name() == u"cellXfs")
                inCellXfs = false;
            else if (inCellXfs && xml.isStartElement() && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1StringView("numFmtId")).toInt();
                m_dates.push_back(isDateFormat(id, codes.value(id)));
            }
        }
    }
    // A style the workbook does not list shows numbers as they are.
    bool isDate(QStringView style) const
    {
        bool ok = false;
        const uint s = style.toUInt(&ok);
        return ok && s < m_dates.size() && m_dates[s];
    }

private:
    std::vector<bool> m_dates;
};

// A date serial number (days from 1899-12-30) as 2009-03-10.
QString serialDate(const QString &value)
{
    bool ok = false;
    const double serial = value.toDouble(&ok);
    if (!ok || serial < 1 || serial > 2958465)
        return value;
    return QDate(1899, 12, 30).addDays(qint64(serial)).toString(Qt::ISODate);
}

// The cells of the sheet part's rows into sheet; refusals are raised on xml.
// Without the shared strings, a cell that refers to one holds its number and is
// listed in sharedCells(), to be replaced once they are read.
class SheetRows {
public:
    SheetRows(const SharedStrings *strings, const DateStyles &styles, Sheet &sheet)
        : m_strings(strings), m_styles(styles), m_sheet(sheet)
    {
    }
    const std::vector<qsizetype> &sharedCells() const { return m_sharedCells; }

    void read(QXmlStreamReader &xml)
    {
        while (next(xml))
            if (xml.isStartElement() && xml.name() == u"row" && !readRow(xml))
                return;
    }

private:
    bool readRow(QXmlStreamReader &xml)
    {
        const QXmlStreamAttributes a = xml.attributes();
        int number = m_lastRow + 1;
        if (a.hasAttribute(kRef)) {
            const std::optional<int> given = boundedNumber(a.value(kRef), kMaxRows);
            if (!given || *given <= m_lastRow)
                return refuse(xml, QStringLiteral("行号“%1”不对（行号须从1到%2，依次增大）").arg(a.value(kRef)).arg(kMaxRows));
            number = *given;
        } else if (number > kMaxRows) {
            return refuse(xml, QStringLiteral("工作表超过%1行").arg(kMaxRows));
        }
        // Rows a sheet leaves out are empty rows.
        m_sheet.addEmptyRows(number - 1 - m_sheet.rowCount());
        m_lastRow = number;
        m_cells.clear();
        m_rowShared.clear();
        int column = -1;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"c") {
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes c = xml.attributes();
            if (c.hasAttribute(kRef)) {
                const std::optional<int> given = columnOf(c.value(kRef));
                if (!given)
                    return refuse(xml, QStringLiteral("单元格“%1”超出表格的范围").arg(c.value(kRef)));
                column = *given;
            } else if (++column >= kMaxColumns) {
                return refuse(xml, QStringLiteral("第%1行超过%2列").arg(number).arg(kMaxColumns));
            }
            QString value;
            if (!readValue(xml, c.value(kType), c.value(kStyle), column, number, value))
                return false;
            if (value.isEmpty())
                continue;
            if (m_cells.size() <= column) {
                m_cells.resize(column + 1);
                m_rowShared.resize(size_t(column) + 1);
            }
            m_cells[column] = std::move(value);
            m_rowShared[size_t(column)] = !m_strings && c.value(kType) == u"s";
        }
        if (xml.hasError())
            return false;
        if (m_sheet.cellCount() + m_cells.size() > kMaxCells)
            return refuse(xml, QStringLiteral("工作表的单元格超过%1个").arg(kMaxCells));
        for (size_t column = 0; column < m_rowShared.size(); ++column)
            if (m_rowShared[column])
                m_sharedCells.push_back(m_sheet.cellCount() + qsizetype(column));
        m_sheet.addRow(m_cells);
        return true;
    }

    // The text of the cell the reader is on into value; false (and refused when
    // it names a shared text that is not there) at a fault.
    bool readValue(QXmlStreamReader &xml, QStringView type, QStringView style, int column, int row, QString &value)
    {
        bool given = false;
        while (xml.readNextStartElement()) {
            given = given || xml.name() == u"v" || xml.name() == u"is";
            if (xml.name() == u"v")
                value = xml.readElementText();
            else if (xml.name() == u"is")
                value = itemText(xml);
            else
                xml.skipCurrentElement();
        }
        if (xml.hasError() || !given)
            return !xml.hasError();
        if (type == u"s" && !m_strings) {
            // Told apart from other texts later: an empty number must not read as an empty cell.
            if (value.isEmpty())
                return refuse(xml, QStringLiteral("单元格 %1 的共享文本编号是空的").arg(cellName(column, row)));
        } else if (type == u"s") {
            const std::optional<QStringView> text = m_strings->at(value);
            if (!text)
                return refuse(xml, QStringLiteral("单元格 %1 的共享文本编号“%2”不存在").arg(cellName(column, row), value));
            value = text->toString();
        } else if ((type.isEmpty() || type == u"n") && m_styles.isDate(style)) {
            value = serialDate(value);
        }
        return true;
    }

    bool refuse(QXmlStreamReader &xml, const QString &why)
    {
        xml.raiseError(why);
        return false;
    }

    const SharedStrings *m_strings;
    const DateStyles &m_styles;
    Sheet &m_sheet;
    QStringList m_cells; // of the row being read
    std::vector<bool> m_rowShared; // whether its cell of each column refers to a shared string
    std::vector<qsizetype> m_sharedCells;
    int m_lastRow = 0;
};

Status readStrings(Workbook &book, SharedStrings &strings)
{
    return book.readPart(QStringLiteral("xl/sharedStrings.xml"), [&](QXmlStreamReader &xml) { strings.read(xml); });
}

// The rows of the workbook's first sheet into sheet, their cells that refer to a
// shared string given its text from strings, or (none given) listed in sharedCells.
Status readFirstSheet(Workbook &book, const SharedStrings *strings, Sheet &sheet, std::vector<qsizetype> &sharedCells)
{
    DateStyles styles;
    if (Status read = book.readPart(QStringLiteral("xl/styles.xml"), [&](QXmlStreamReader &xml) { styles.read(xml); }); !read)
        return read;
    const Result<QString> sheetPart = firstSheetPart(book);
    if (!sheetPart)
        return sheetPart.status();
    if (!book.has(*sheetPart))
        return book.unreadable(QStringLiteral("找不到工作表 %1").arg(*sheetPart));
    SheetRows rows(strings, styles, sheet);
    if (Status read = book.readPart(*sheetPart, [&](QXmlStreamReader &xml) { rows.read(xml); }); !read)
        return read;
    sharedCells = rows.sharedCells();
    return {};
}

// The shared strings read on a thread of their own while the sheet's rows are
// read, each part from a zip of its own; the cells get their shared texts once
// both are done. A fault in the shared strings is theirs; one in the sheet may
// lie behind a cell that names no shared text, which only the read in order
// finds where it is: then none.
std::optional<Result<Sheet>> readAtOnce(const QString &path)
{
    Workbook book(path);
    Workbook stringsBook(path);
    if (!book.open() || !stringsBook.open())
        return std::nullopt;
    SharedStrings strings;
    Status stringsRead;
    Sheet sheet;
    Status sheetRead;
    std::vector<qsizetype> sharedCells;
    inParts(2, 1, [&](size_t first, size_t end) {
        for (size_t part = first; part < end; ++part) {
            if (part == 0)
                sheetRead = readFirstSheet(book, nullptr, sheet, sharedCells);
            else
                stringsRead = readStrings(stringsBook, strings);
        }
    });
    if (!stringsRead)
        return Result<Sheet>(stringsRead);
    if (!sheetRead || !sheet.replaceCells(sharedCells, [&](QStringView index) { return strings.at(index); }))
        return std::nullopt;
    return Result<Sheet>(std::move(sheet));
}

} // namespace

Result<Sheet> readXlsx(const QString &path)
{
    if (std::optional<Result<Sheet>> read = readAtOnce(path))
        return std::move(*read);
    Workbook book(path);
    if (!book.open())
        return book.unreadable(QStringLiteral("不是 .xlsx 文件（无法按压缩包打开）"));
    SharedStrings strings;
    if (Status read = readStrings(book, strings); !read)
        return read;
    Sheet sheet;
    std::vector<qsizetype> sharedCells;
    if (Status read = readFirstSheet(book, &strings, sheet, sharedCells); !read)
        return read;
    return sheet;
}

} // namespace vendrel
