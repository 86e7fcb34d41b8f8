// The first sheet of an .xlsx workbook: the zip container is read with QuaZip,
// the parts inside with Qt's XML stream reader.
#include "subscribers/sheetfile.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QDate>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace vendrel {

namespace {

Status unreadable(const QString &path, const QString &why)
{
    return Status::error(StatusCode::Damaged, QStringLiteral("无法读取 %1: %2").arg(path, why));
}

// One part of the workbook, to be read as it is unpacked; false when it is
// missing or cannot be opened.
bool openPart(QuaZip &zip, QuaZipFile &file, const QString &name)
{
    return zip.setCurrentFile(name) && file.open(QIODevice::ReadOnly);
}

// One small part of the workbook whole; missing is empty.
QByteArray part(QuaZip &zip, const QString &name)
{
    QuaZipFile file(&zip);
    return openPart(zip, file, name) ? file.readAll() : QByteArray();
}

// The text of the element the reader is on, with every <t> inside it joined
// (rich text is split into runs).
QString joinedText(QXmlStreamReader &xml)
{
    QString text;
    const QStringView end = xml.name();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"t")
            text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (xml.isEndElement() && xml.name() == end)
            break;
    }
    return text;
}

// The shared strings part's texts, kept in one text: a sheet of a county's
// households shares millions of them.
class SharedStrings {
public:
    explicit SharedStrings(QIODevice *part)
    {
        if (!part)
            return;
        QXmlStreamReader xml(part);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") {
                m_text += joinedText(xml);
                m_ends.push_back(m_text.size());
            }
        }
    }
    // The i-th text; empty when there is none.
    QString at(qsizetype i) const
    {
        if (i < 0 || i >= qsizetype(m_ends.size()))
            return {};
        const qsizetype start = i == 0 ? 0 : m_ends[size_t(i - 1)];
        return m_text.mid(start, m_ends[size_t(i)] - start);
    }

private:
    QString m_text;
    std::vector<qsizetype> m_ends;
};

// The sheet the workbook lists first, as a part name.
QString firstSheetPart(QuaZip &zip)
{
    QString id;
    QXmlStreamReader book(part(zip, QStringLiteral("xl/workbook.xml")));
    while (!book.atEnd() && id.isEmpty()) {
        if (book.readNext() == QXmlStreamReader::StartElement && book.name() == u"sheet")
            for (const QXmlStreamAttribute &a : book.attributes())
                if (a.name() == u"id" && a.prefix() == u"r")
                    id = a.value().toString();
    }
    QXmlStreamReader rels(part(zip, QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd() && !id.isEmpty()) {
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == u"Relationship"
            && rels.attributes().value(QStringLiteral("Id")) == id) {
            const QString target = rels.attributes().value(QStringLiteral("Target")).toString();
            return target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(QStringLiteral("xl/") + target);
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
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
QList<bool> dateStyles(const QByteArray &bytes)
{
    QHash<int, QString> codes;
    QList<bool> styles;
    bool inCellXfs = false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"numFmt")
            codes[xml.attributes().value(QStringLiteral("numFmtId")).toInt()] =
                xml.attributes().value(QStringLiteral("formatCode")).toString();
        else if (xml.isStartElement() && xml.name() == u"cellXfs")
            inCellXfs = true;
        else if (xml.isEndElement() && xml.name() == u"cellXfs")
            inCellXfs = false;
        else if (inCellXfs && xml.isStartElement() && xml.name() == u"xf") {
            const int id = xml.attributes().value(QStringLiteral("numFmtId")).toInt();
            styles << isDateFormat(id, codes.value(id));
        }
    }
    return styles;
}

// The column of a cell reference: "C7" -> 2.
int columnOf(QStringView ref)
{
    int column = 0;
    for (QChar c : ref) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    return column - 1;
}

// A date serial number (days from 1899-12-30) as 2009-03-10.
QString serialDate(const QString &value)
{
    bool ok = false;
    const double serial = value.toDouble(&ok);
    if (!ok || serial < 1 || serial > 2958465)
        return value;
    return QDate(1899, 12, 30).addDays(qint64(serial)).toString(Qt::ISODate);
}

} // namespace

Result<Sheet> readXlsx(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return unreadable(path, QStringLiteral("不是 .xlsx 文件（无法按压缩包打开）"));
    QuaZipFile stringsPart(&zip);
    const SharedStrings strings(openPart(zip, stringsPart, QStringLiteral("xl/sharedStrings.xml")) ? &stringsPart : nullptr);
    stringsPart.close();
    const QList<bool> dates = dateStyles(part(zip, QStringLiteral("xl/styles.xml")));
    const QString sheetPart = firstSheetPart(zip);
    QuaZipFile sheetFile(&zip);
    if (!openPart(zip, sheetFile, sheetPart))
        return unreadable(path, QStringLiteral("找不到工作表 %1").arg(sheetPart));

    Sheet sheet;
    QXmlStreamReader xml(&sheetFile);
    QStringList cells; // of the row being read
    bool inRow = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"row") {
            // Rows a sheet leaves out are empty rows.
            const int number = xml.attributes().value(QStringLiteral("r")).toInt();
            while (number > 0 && sheet.rowCount() < number - 1)
                sheet.addRow({});
            cells.clear();
            inRow = true;
        } else if (xml.isEndElement() && xml.name() == u"row") {
            sheet.addRow(cells);
            inRow = false;
        } else if (xml.isStartElement() && xml.name() == u"c" && inRow) {
            const QXmlStreamAttributes a = xml.attributes();
            const QString type = a.value(QStringLiteral("t")).toString();
            const int style = a.value(QStringLiteral("s")).toInt();
            const int column = a.hasAttribute(QStringLiteral("r")) ? columnOf(a.value(QStringLiteral("r"))) : int(cells.size());
            QString value;
            if (type == u"inlineStr") {
                value = joinedText(xml);
            } else {
                while (!xml.atEnd() && !(xml.isEndElement() && xml.name() == u"c")) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == u"v")
                        value = xml.readElementText();
                }
                if (type == u"s")
                    value = strings.at(value.toInt());
                else if (type.isEmpty() || type == u"n")
                    value = style < dates.size() && dates[style] ? serialDate(value) : value;
            }
            if (column < 0 || column > 16383)
                continue;
            while (cells.size() < column)
                cells.append(QString());
            if (cells.size() == column)
                cells.append(value);
            else
                cells[column] = value;
        }
    }
    if (xml.hasError())
        return unreadable(path, xml.errorString());
    return sheet;
}

} // namespace vendrel
