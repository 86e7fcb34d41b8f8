/*
 * Reads a table for import into a Sheet, choosing the reader by the file suffix. CSV bytes are
 * decoded as UTF-8 or GBK and split by a small state machine; an .xls file is taken as an HTML
 * table in GBK and picked apart with patterns. Both add their rows through Sheet::addRow, which
 * packs the cells into one string with two lists of end positions. The result tells a file that
 * could not be read from one with no rows.
 */
#include "subscribers/sheetfile.h"

#include "common/gbk.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace vendrel {

namespace {

QString decodeUtf8(const QByteArray &bytes, bool *valid)
{
    // Stateless makes a character cut off at the end of the bytes count as an error. Otherwise the
    // decoder would wait for more input, and GBK text ending that way could pass as UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on the conversion to QString, so hasError must be asked after this line.
    QString text = decoder.decode(bytes);
    *valid = !decoder.hasError();
    return text;
}

// Rows of a CSV text; a quoted field may hold commas, quotes ("") and line ends.
void readCsvRows(const QString &text, Sheet &sheet)
{
    QStringList row;
    QString field;
    bool quoted = false;
    // Tells a blank line, which gives no row, from a line holding just "" (a pair of quotes),
    // which gives a row with one empty cell. Since blank lines are dropped, row numbers can differ
    // from line numbers in the file.
    bool any = false; // the row has begun
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside quotes stands for one: the field "a,""b""" is read as
                // a,"b" and its comma does not split it.
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            if (any || !field.isEmpty()) {
                row << field;
                sheet.addRow(row);
            }
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last row may end without a line break; it would be lost without this.
    if (any || !field.isEmpty()) {
        row << field;
        sheet.addRow(row);
    }
}

QString htmlText(QString cell)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    // Tags go first, while < and > still mean markup. A cell holding &lt;b&gt; therefore keeps its
    // text <b>.
    cell.remove(tags);
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = numeric.globalMatch(cell); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(cell).mid(last, m.capturedStart() - last);
        bool ok = false;
        // &#65; and &#x41; both give "A". A number that does not parse, such as &#4a; without the
        // x, is left as written.
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        out += ok ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1) : m.captured();
        last = m.capturedEnd();
    }
    out += QStringView(cell).mid(last);
    // &amp; is replaced last, so that &amp;lt; becomes the text &lt; and is not turned into < by a
    // second pass.
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out.trimmed();
}

} // namespace

Sheet::Sheet(const std::vector<QStringList> &rows)
{
    for (const QStringList &cells : rows)
        addRow(cells);
}

// r must be an existing row; it is not checked. For the rows {"ab", "c"} and {"d"} the text is
// "abcd", the cell ends are 2, 3, 4 and the row ends 2, 3. Row 1 thus begins at cell 2, whose text
// starts at the end of cell 1, position 3, and is "d".
QStringList Sheet::row(qsizetype r) const
{
    QStringList cells;
    const qsizetype first = r == 0 ? 0 : m_rowEnds[size_t(r - 1)];
    cells.reserve(m_rowEnds[size_t(r)] - first);
    qsizetype start = first == 0 ? 0 : m_cellEnds[size_t(first - 1)];
    for (qsizetype c = first; c < m_rowEnds[size_t(r)]; ++c) {
        cells << m_text.mid(start, m_cellEnds[size_t(c)] - start);
        start = m_cellEnds[size_t(c)];
    }
    return cells;
}

void Sheet::addRow(const QStringList &cells)
{
    for (const QString &cell : cells) {
        m_text += cell;
        m_cellEnds.push_back(m_text.size());
    }
    // Recorded for an empty row too: its end equals the one before it, and row() then returns an
    // empty list.
    m_rowEnds.push_back(qsizetype(m_cellEnds.size()));
}

Result<Sheet> readCsv(const QByteArray &bytes, TextEncoding encoding)
{
    Sheet sheet;
    QByteArray body = bytes;
    // The mark is removed whatever encoding is asked for, or it would end up in the first cell.
    const bool bom = body.startsWith("\xEF\xBB\xBF");
    if (bom)
        body.remove(0, 3);
    bool validUtf8 = false;
    QString text = decodeUtf8(body, &validUtf8);
    // GBK is the fallback when the bytes are not valid UTF-8 and carry no mark. Plain ASCII is
    // valid UTF-8 and is reported as such. An encoding named by the caller is not questioned.
    if (encoding == TextEncoding::Detect)
        encoding = bom || validUtf8 ? TextEncoding::Utf8 : TextEncoding::Gbk;
    if (encoding == TextEncoding::Gbk)
        text = gbk::decode(body);
    sheet.encoding = encoding;
    readCsvRows(text, sheet);
    return sheet;
}

Result<Sheet> readOwnSpreadsheet(const QByteArray &bytes)
{
    // The shortest match is needed here: a greedy one would run from the first row to the last
    // closing tag and return the table as one row.
    static const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"),
                                         QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    const QString text = gbk::decode(bytes);
    if (!text.contains(QStringLiteral("<table"), Qt::CaseInsensitive))
        return Status::error(StatusCode::Damaged, QStringLiteral("这个 .xls 文件不是本程序导出的表格，请在表格软件中另存为 .xlsx 或 .csv 后再导入"));
    Sheet sheet;
    for (QRegularExpressionMatchIterator rows = row.globalMatch(text); rows.hasNext();) {
        const QString tr = rows.next().captured(1);
        QStringList cells;
        for (QRegularExpressionMatchIterator cells_ = cell.globalMatch(tr); cells_.hasNext();)
            cells << htmlText(cells_.next().captured(1));
        // A row without td cells is added as an empty row, so the rows keep their numbers.
        sheet.addRow(cells);
    }
    return sheet;
}

Result<Sheet> readSheetFile(const FileSystem &fs, const QString &path, TextEncoding csvEncoding)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("xlsx"))
        return readXlsx(path);
    // Tested before the file is read, so other kinds are refused by their name alone. The encoding
    // argument matters for .csv alone.
    if (suffix != QStringLiteral("csv") && suffix != QStringLiteral("xls"))
        return Status::error(StatusCode::RefusedInput, QStringLiteral("只能导入 .xlsx、.csv 或本程序导出的 .xls 文件"));
    bool ok = false;
    const QByteArray bytes = fs.readAll(path, &ok);
    if (!ok)
        return Status::error(StatusCode::Io, QStringLiteral("无法读取 %1").arg(path));
    return suffix == QStringLiteral("csv") ? readCsv(bytes, csvEncoding) : readOwnSpreadsheet(bytes);
}

} // namespace vendrel
