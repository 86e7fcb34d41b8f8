#include "storage/inifile.h"

#include "common/gbk.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <vector>

namespace vendrel {

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// One line of the file as it stands on disk. Lines the caller does not change
// are written back byte for byte, whatever their encoding or line end.
struct Line {
    QByteArray bytes; // without the line end
    QByteArray end;   // "\r\n", "\n", or empty on a last line without one

    enum class Kind { Other, Section, Key } kind = Kind::Other;
    QString name;  // section or key name, blanks trimmed
    QString value; // key value, blanks and one pair of enclosing quotes removed
};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Names compare like the Windows profile functions: surrounding blanks do not
// count, and Latin letters compare without regard to case: two names are the same
// when their folded forms are equal.
QString folded(const QString &name)
{
    QString key = trimBlanks(name);
    for (QChar &c : key)
        if (c.unicode() < 128)
            c = c.toLower();
    return key;
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

void classify(Line &line)
{
    // Decoded before looking for brackets: a GBK trail byte can be 0x5D (']').
    const QString text = trimBlanks(gbk::decode(line.bytes));
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Line::Kind::Section;
            line.name = trimBlanks(text.mid(1, close - 1));
        }
        return;
    }
    if (text.startsWith(QLatin1Char(';')))
        return; // comment
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals > 0) {
        line.kind = Line::Kind::Key;
        line.name = trimBlanks(text.left(equals));
        line.value = unquoted(trimBlanks(text.mid(equals + 1)));
    }
}

std::vector<Line> splitLines(const QByteArray &bytes)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype newline = bytes.indexOf('\n', start);
        Line line;
        if (newline < 0) {
            line.bytes = bytes.mid(start);
            start = bytes.size();
        } else {
            qsizetype end = newline;
            if (end > start && bytes[end - 1] == '\r')
                --end;
            line.bytes = bytes.mid(start, end - start);
            line.end = bytes.mid(end, newline + 1 - end);
            start = newline + 1;
        }
        classify(line);
        lines.push_back(std::move(line));
    }
    return lines;
}

// A file's lines, and the byte-order mark before the first one.
struct Document {
    QByteArray mark;
    std::vector<Line> lines;
};

QByteArray joinLines(const Document &doc)
{
    QByteArray bytes = doc.mark;
    for (const Line &line : doc.lines)
        bytes += line.bytes + line.end;
    return bytes;
}

// The lines of a file; a missing file has none.
Result<Document> load(const FileSystem &fs, const QString &path)
{
    if (!fs.exists(path))
        return Document{};
    bool ok = false;
    QByteArray bytes = fs.readAll(path, &ok);
    if (!ok)
        return Status::error(StatusCode::Io, QStringLiteral("无法读取文件 %1").arg(path));
    Document doc;
    if (bytes.startsWith(kUtf8Mark)) {
        doc.mark = kUtf8Mark;
        bytes.remove(0, kUtf8Mark.size());
    }
    doc.lines = splitLines(bytes);
    return doc;
}

Status writeFailed(const QString &path)
{
    return Status::error(StatusCode::Io, QStringLiteral("无法写入文件 %1").arg(path));
}

// A section block: its header line and the line after its last line.
struct Block {
    size_t header;
    size_t end;
};

// Every section of that name, in file order (a hand-edited file may repeat one).
std::vector<Block> blocksNamed(const std::vector<Line> &lines, const QString &section)
{
    const QString wanted = folded(section);
    std::vector<Block> blocks;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Kind::Section || folded(lines[i].name) != wanted)
            continue;
        size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != Line::Kind::Section)
            ++end;
        blocks.push_back({i, end});
    }
    return blocks;
}

std::optional<size_t> findKey(const std::vector<Line> &lines, const std::vector<Block> &blocks,
                              const QString &key)
{
    const QString wanted = folded(key);
    for (const Block &block : blocks)
        for (size_t i = block.header + 1; i < block.end; ++i)
            if (lines[i].kind == Line::Kind::Key && folded(lines[i].name) == wanted)
                return i;
    return std::nullopt;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
        || text.contains(QChar(0));
}

// Names the file syntax cannot carry would write a line that reads back as
// something else, so they are refused.
bool canBeSectionName(const QString &name)
{
    return !name.isEmpty() && !hasLineBreak(name) && !name.contains(QLatin1Char(']'));
}

bool canBeKeyName(const QString &name)
{
    return !name.isEmpty() && !hasLineBreak(name) && !name.contains(QLatin1Char('='))
        && !name.startsWith(QLatin1Char('[')) && !name.startsWith(QLatin1Char(';'));
}

Line newLine(const QByteArray &bytes)
{
    Line line;
    line.bytes = bytes;
    line.end = kCrLf;
    return line;
}

} // namespace

QString IniFile::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Result<Document> doc = load(m_fs, m_path);
    if (!doc)
        return defaultValue;
    const auto at = findKey(doc->lines, blocksNamed(doc->lines, section), key);
    return at ? doc->lines[*at].value : defaultValue;
}

Status IniFile::write(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    if (!canBeSectionName(sectionName) || !canBeKeyName(keyName) || hasLineBreak(value))
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("文件 %1 中写不下这个名称或值").arg(m_path));
    const Result<QByteArray> sectionBytes = gbk::encode(sectionName);
    const Result<QByteArray> keyBytes = gbk::encode(keyName);
    const Result<QByteArray> valueBytes = gbk::encode(value);
    for (const Result<QByteArray> *bytes : {&sectionBytes, &keyBytes, &valueBytes})
        if (!*bytes)
            return bytes->status();

    Result<Document> doc = load(m_fs, m_path);
    if (!doc)
        return doc.status();
    std::vector<Line> &lines = doc->lines;
    const std::vector<Block> blocks = blocksNamed(lines, sectionName);
    if (const auto at = findKey(lines, blocks, keyName)) {
        // Only the value changes; the key keeps its spelling and spacing. The first
        // '=' byte is the separator: GBK trail bytes never take that value.
        Line &line = lines[*at];
        line.bytes = line.bytes.left(line.bytes.indexOf('=') + 1) + *valueBytes;
    } else {
        const QByteArray keyLine = *keyBytes + '=' + *valueBytes;
        size_t insertAt = lines.size();
        if (!blocks.empty()) {
            // After the last line of the section that is not blank, so blank lines
            // that separate it from the next section stay where they are.
            const Block &block = blocks.front();
            insertAt = block.end;
            while (insertAt > block.header + 1 && lines[insertAt - 1].bytes.trimmed().isEmpty())
                --insertAt;
        }
        if (insertAt > 0 && lines[insertAt - 1].end.isEmpty())
            lines[insertAt - 1].end = kCrLf;
        std::vector<Line> added;
        if (blocks.empty())
            added.push_back(newLine('[' + *sectionBytes + ']'));
        added.push_back(newLine(keyLine));
        lines.insert(lines.begin() + qsizetype(insertAt), added.begin(), added.end());
    }
    return m_fs.writeAll(m_path, joinLines(*doc)) ? Status::ok() : writeFailed(m_path);
}

Result<QStringList> IniFile::sections() const
{
    const Result<Document> doc = load(m_fs, m_path);
    if (!doc)
        return doc.status();
    QStringList names;
    QSet<QString> seen;
    for (const Line &line : doc->lines) {
        if (line.kind != Line::Kind::Section)
            continue;
        const QString key = folded(line.name);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        names << line.name;
    }
    return names;
}

Result<QStringList> IniFile::readEach(const QString &key, const QString &defaultValue) const
{
    const Result<Document> doc = load(m_fs, m_path);
    if (!doc)
        return doc.status();
    // One entry per distinct section name, first occurrence first; the lines of a
    // repeated section count for the first, as read() finds them.
    QHash<QString, qsizetype> indexOf; // folded section name -> entry
    std::vector<std::optional<QString>> found;
    const QString wanted = folded(key);
    qsizetype current = -1;
    for (const Line &line : doc->lines) {
        if (line.kind == Line::Kind::Section) {
            const QString name = folded(line.name);
            auto at = indexOf.constFind(name);
            if (at == indexOf.cend()) {
                at = indexOf.insert(name, qsizetype(found.size()));
                found.emplace_back();
            }
            current = *at;
        } else if (line.kind == Line::Kind::Key && current >= 0 && !found[current] && folded(line.name) == wanted) {
            found[current] = line.value;
        }
    }
    QStringList values;
    values.reserve(qsizetype(found.size()));
    for (const std::optional<QString> &value : found)
        values << value.value_or(defaultValue);
    return values;
}

Status IniFile::removeSection(const QString &section)
{
    Result<Document> doc = load(m_fs, m_path);
    if (!doc)
        return doc.status();
    std::vector<Line> &lines = doc->lines;
    const std::vector<Block> blocks = blocksNamed(lines, section);
    if (blocks.empty())
        return {};
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
        lines.erase(lines.begin() + qsizetype(block->header), lines.begin() + qsizetype(block->end));
    return m_fs.writeAll(m_path, joinLines(*doc)) ? Status::ok() : writeFailed(m_path);
}

} // namespace vendrel
