/*
 * Turns an import file into a Sheet of text cells, with the reader chosen by the file's suffix.
 * For CSV, readCsv settles the encoding, decodes the bytes and refuses NULs before readCsvRows
 * splits the text; the program's own .xls is HTML in GBK, taken apart with patterns. A Sheet holds
 * the text of its cells in one string, with arrays of where cells and rows end and a list of gaps
 * for runs of empty rows. Readers add a row's cells first and then end the row. csvField does the
 * reverse for one field, quoting it so that the reader here gets the same text back.
 */
#include "subscribers/sheetfile.h"

#include "common/gbk.h"

#include <QByteArrayView>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

namespace vendrel {

namespace {

// The line of text that position pos is on, counting from 1.
qsizetype lineAt(QStringView text, qsizetype pos)
{
    return text.first(pos).count(u'\n') + 1;
}

Status refusedAt(QStringView text, qsizetype pos, const QString &why)
{
    return Status::error(StatusCode::RefusedInput, QStringLiteral("文件第%1行%2").arg(lineAt(text, pos)).arg(why));
}

bool endsField(QChar c)
{
    return c == u',' || c == u'\n' || c == u'\r';
}

qsizetype fieldEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && !endsField(text[from]))
        ++from;
    return from;
}

// Where the quoted field opening at open ends (after its closing quote), with its
// text in field; -1 when its quote does not close, or closes before other text
// (then the field is read as it stands, as LibreOffice does).
qsizetype quotedFieldEnd(QStringView text, qsizetype open, QString &field, bool *closes)
{
    field.clear();
    // For "a""b",c the first quote found is doubled, so field becomes a" and the search goes on at
    // b. The next quote is followed by a comma: field is a"b and the result is the comma's
    // position, 6.
    qsizetype i = open + 1;
    for (;;) {
        const qsizetype quote = text.indexOf(u'"', i);
        if (quote < 0) {
            *closes = false;
            return -1;
        }
        field += text.sliced(i, quote - i);
        if (quote + 1 < text.size() && text[quote + 1] == u'"') {
            field += u'"';
            i = quote + 2;
            continue;
        }
        *closes = true;
        const qsizetype after = quote + 1;
        // In "a"b the quote closes before other text: closes is true but the result is -1, and the
        // caller must drop what field holds. A blank after the closing quote counts as other text
        // too.
        return after == text.size() || endsField(text[after]) ? after : -1;
    }
}

// Rows of a CSV text. Blank lines inside the text are empty rows, so that every
// row keeps its line; those at its end are left out.
Status readCsvRows(QStringView text, Sheet &sheet)
{
    const qsizetype n = text.size();
    QString quoted;
    qsizetype blank = 0; // blank lines not yet followed by a row
    qsizetype i = 0;
    // Takes one line end, be it CR LF, a lone CR or a lone LF. Taking more would swallow blank
    // lines, and later rows would lose their line numbers.
    const auto skipLineEnd = [&] {
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
    };
    while (i < n) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            ++blank;
            skipLineEnd();
            continue;
        }
        // The waiting blank lines count towards the limit, since they are about to become rows.
        // Blank lines at the end of the text never get here.
        if (sheet.rowCount() + blank >= kMaxSheetRows)
            return refusedAt(text, i, QStringLiteral("超出了表格能有的%1行，请分成几个文件导入").arg(kMaxSheetRows));
        sheet.addEmptyRows(blank);
        blank = 0;
        for (;;) {
            // Looks past blanks for an opening quote without moving i, so a plain field keeps its
            // leading blanks, while those before a quoted field are dropped.
            qsizetype start = i;
            while (start < n && text[start] == u' ')
                ++start;
            bool closes = true;
            const qsizetype end = start < n && text[start] == u'"' ? quotedFieldEnd(text, start, quoted, &closes) : -1;
            if (!closes)
                return refusedAt(text, start, QStringLiteral("的双引号到文件末尾也没有结束，请在表格软件中检查这一行后重新保存"));
            if (end >= 0) {
                sheet.addCell(quoted);
                i = end;
            } else {
                // May be an empty stretch: "a,,b" gives three cells. After a comma at the very end
                // of the text the loop runs once more with i == n, so "a," gives two.
                const qsizetype plainEnd = fieldEnd(text, i);
                sheet.addCell(text.sliced(i, plainEnd - i));
                i = plainEnd;
            }
            if (i < n && text[i] == u',') {
                ++i;
                continue;
            }
            break;
        }
        sheet.endRow();
        // The field ended at a line end or at the end of the text, so this takes just the row's
        // own line end; a further one is counted as a blank line.
        skipLineEnd();
    }
    return {};
}

// Where text holds half a surrogate pair, which the UTF-16 decoder lets through; -1
// when nowhere.
qsizetype unpairedSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Steps over the low half of a good pair, which would otherwise be reported as single.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return i;
    }
    return -1;
}

// The text of bytes (without a byte-order mark) as encoding, or where it breaks.
// UTF-16 is little-endian, as Windows writes it, unless the mark said otherwise.
Result<QString> decodeCsv(QByteArrayView bytes, TextEncoding encoding, bool bigEndian)
{
    QString text;
    if (encoding == TextEncoding::Utf16) {
        QStringDecoder decoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes);
        // Tested apart from the decoder's result: with an odd number of bytes the last one cannot
        // be a whole UTF-16 unit.
        if (bytes.size() % 2 != 0)
            return refusedAt(text, text.size(), QStringLiteral("末尾缺半个 UTF-16 字符，文件不完整"));
        if (const qsizetype half = unpairedSurrogate(text); half >= 0)
            return refusedAt(text, half, QStringLiteral("有不成对的 UTF-16 字符，文件已损坏"));
    } else if (encoding == TextEncoding::Gbk) {
        // GBK maps no code to the replacement character: one in the text marks where
        // the bytes break; a half character at the very end is dropped with an error.
        QStringDecoder decoder("GBK", QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes);
        if (decoder.hasError()) {
            const qsizetype broken = text.indexOf(QChar::ReplacementCharacter);
            return refusedAt(text, broken < 0 ? text.size() : broken,
                             QStringLiteral("有不是 GBK 编码的字节，请选择文件的编码或在表格软件中另存为 GBK 或 UTF-8"));
        }
    } else {
        // UTF-8 chosen is taken at its word: the preview shows what it gives.
        text = QString::fromUtf8(bytes);
    }
    return text;
}

QString htmlText(QString cell)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    // Tags go before the entities are decoded, so that text written as &lt;b&gt; survives as <b>
    // and is not removed as a tag.
    cell.remove(tags);
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = numeric.globalMatch(cell); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(cell).mid(last, m.capturedStart() - last);
        bool ok = false;
        // &#65; and &#x41; both give A. When the number does not convert, as in &#4F; without the
        // x or one too large for a uint, the entity stays as it was written.
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        out += ok ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1) : m.captured();
        last = m.capturedEnd();
    }
    out += QStringView(cell).mid(last);
    // &amp; has to come last: &amp;lt; stands for the text &lt; and would turn into < if the
    // ampersand were decoded first.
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

QStringList Sheet::row(qsizetype r) const
{
    // The gap that r is in or after, if any.
    const auto gap = std::upper_bound(m_gaps.begin(), m_gaps.end(), r, [](qsizetype row, const Gap &g) { return row < g.first; });
    // Empty rows have no entry in m_rowEnds, so r must be turned into an index among the kept
    // rows. With rows a, empty, empty, b the gap has first 1, end 3 and kept 1: row 2 lies inside
    // it and is empty, row 3 becomes 1 + (3 - 3) = 1, the second kept row. r must be below the row
    // count.
    qsizetype kept = r;
    if (gap != m_gaps.begin()) {
        const Gap &g = *std::prev(gap);
        if (r < g.end)
            return {};
        kept = g.kept + (r - g.end);
    }
    QStringList cells;
    // Only ends are stored; a row or cell starts where the one before it ends, and the first
    // starts at 0.
    const qsizetype first = kept == 0 ? 0 : m_rowEnds[size_t(kept - 1)];
    const qsizetype last = m_rowEnds[size_t(kept)];
    cells.reserve(last - first);
    qsizetype start = first == 0 ? 0 : m_cellEnds[size_t(first - 1)];
    for (qsizetype c = first; c < last; ++c) {
        cells << m_text.mid(start, m_cellEnds[size_t(c)] - start);
        start = m_cellEnds[size_t(c)];
    }
    return cells;
}

void Sheet::addRow(const QStringList &cells)
{
    for (const QString &cell : cells)
        addCell(cell);
    endRow();
}

void Sheet::addEmptyRows(qsizetype count)
{
    if (count <= 0)
        return;
    // One entry stands for the whole run, however long. It holds the first row, the row after the
    // last and the number of kept rows before it. Rows are only added at the end, which keeps the
    // gaps in the ascending order that the search in row needs.
    m_gaps.push_back({m_rowCount, m_rowCount + count, qsizetype(m_rowEnds.size())});
    m_rowCount += count;
}

// The indices in cells count through the cells of all rows and must ascend without repeats: one
// that is out of order is never reached, and it blocks those after it. When by returns nothing,
// the result is false and the sheet is unchanged, because the new text is built aside.
bool Sheet::replaceCells(const std::vector<qsizetype> &cells, const std::function<std::optional<QStringView>(QStringView)> &by)
{
    QString text;
    text.reserve(m_text.size());
    std::vector<qsizetype> cellEnds;
    cellEnds.reserve(m_cellEnds.size());
    std::vector<qsizetype> rowEnds;
    rowEnds.reserve(m_rowEnds.size());
    auto replaced = cells.begin();
    qsizetype c = 0;
    qsizetype start = 0;
    for (const qsizetype rowEnd : m_rowEnds) {
        size_t kept = cellEnds.size(); // the row's cells up to its last that is not empty
        for (; c < rowEnd; ++c) {
            const QStringView cell = QStringView(m_text).sliced(start, m_cellEnds[size_t(c)] - start);
            start = m_cellEnds[size_t(c)];
            const qsizetype before = text.size();
            if (replaced != cells.end() && *replaced == c) {
                ++replaced;
                const std::optional<QStringView> made = by(cell);
                if (!made)
                    return false;
                // Copied at once, so the view that by returns need only last until its next call.
                text += *made;
            } else {
                text += cell;
            }
            cellEnds.push_back(text.size());
            if (text.size() > before)
                kept = cellEnds.size();
        }
        // Drops the empty cells at the end of a row, while those between filled ones stay: a,
        // empty, b, empty keeps three. Cell indices worked out before the call may therefore no
        // longer fit.
        cellEnds.resize(kept); // empty cells add no text
        rowEnds.push_back(qsizetype(cellEnds.size()));
    }
    // The gaps need no change: a row that lost all its cells still has its entry in m_rowEnds, so
    // the row numbers stay the same.
    m_text = std::move(text);
    m_cellEnds = std::move(cellEnds);
    m_rowEnds = std::move(rowEnds);
    return true;
}

Result<Sheet> readCsv(const QByteArray &bytes, TextEncoding encoding)
{
    QByteArrayView body(bytes);
    const bool utf16Mark = body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF");
    const bool utf8Mark = body.startsWith("\xEF\xBB\xBF");
    if (encoding == TextEncoding::Detect && utf16Mark)
        encoding = TextEncoding::Utf16;
    // With GBK chosen the bytes are left whole. The two kinds of mark begin with different bytes,
    // so at most one is present and the length cut off is the right one.
    if ((encoding == TextEncoding::Utf16 && utf16Mark) || (encoding != TextEncoding::Gbk && utf8Mark))
        body = body.sliced(utf16Mark ? 2 : 3);
    Result<QString> text = QString();
    bool decoded = false;
    // UTF-8 is tried first because its strict byte patterns rarely fit GBK text, whereas GBK would
    // accept much UTF-8 as wrong characters. A UTF-8 mark settles the matter even when some bytes
    // are broken.
    if (encoding == TextEncoding::Detect) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = QString(utf8.decode(body));
        decoded = utf8Mark || !utf8.hasError();
        encoding = decoded ? TextEncoding::Utf8 : TextEncoding::Gbk;
    }
    // The byte order is taken from bytes, since body has already lost its mark.
    if (!decoded)
        text = decodeCsv(body, encoding, bytes.startsWith("\xFE\xFF"));
    if (!text)
        return text.status();
    // UTF-16 without a mark shows up here when read as another encoding: A is stored as 41 00, and
    // the zero byte decodes to NUL without an error.
    if (const qsizetype nul = text->indexOf(QChar(0)); nul >= 0)
        return refusedAt(*text, nul, QStringLiteral("有空字符（NUL），不是文本；若是 UTF-16 文本，请另存为带字节顺序标记的 UTF-16 或 UTF-8"));
    Sheet sheet;
    // Tells the caller which encoding was used in the end; Detect has been replaced by a real one
    // by now.
    sheet.encoding = encoding;
    if (Status read = readCsvRows(*text, sheet); !read)
        return read;
    return sheet;
}

Result<Sheet> readOwnSpreadsheet(const QByteArray &bytes)
{
    // The lazy group stops at the first closing tag, so each match is one row, and the dot also
    // matches line ends inside it.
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
        // A table row without td cells is added too, with no cells, so the rows after it keep
        // their numbers.
        sheet.addRow(cells);
    }
    return sheet;
}

Result<Sheet> readSheetFile(const FileSystem &fs, const QString &path, TextEncoding csvEncoding)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("xlsx"))
        return readXlsx(path);
    // Refused before anything is read. The suffix was lowered above, so .CSV passes like .csv.
    if (suffix != QStringLiteral("csv") && suffix != QStringLiteral("xls"))
        return Status::error(StatusCode::RefusedInput, QStringLiteral("只能导入 .xlsx、.csv 或本程序导出的 .xls 文件"));
    bool ok = false;
    const QByteArray bytes = fs.readAll(path, &ok);
    if (!ok)
        return Status::error(StatusCode::Io, QStringLiteral("无法读取 %1").arg(path));
    return suffix == QStringLiteral("csv") ? readCsv(bytes, csvEncoding) : readOwnSpreadsheet(bytes);
}

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // a"b becomes "a""b", which quotedFieldEnd reads back as a"b.
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

} // namespace vendrel
