/*
 * Matches the columns of a bank's export to the fields of a BankMapping, and stores such mappings
 * as INI sections. Header rows pass through cleanCell before any comparison, and captions must
 * then match exactly. A saved mapping finds its header row through bankHeaderRow; without one,
 * guessBankHeaderRow tries guessBankMapping on row after row. Loading, saving and columns() all
 * walk the same key table.
 */
#include "statements/bankmapping.h"

#include "storage/inifile.h"

#include <array>

namespace vendrel {

namespace {

// How far down a bank's title lines may push its header.
constexpr qsizetype kHeaderSearchRows = 40;

// The INI keys, one per column of the mapping.
struct Key {
    const char *key;
    QString BankMapping::*column;
};
// A field left out of this table is neither looked for in a header nor loaded or saved. The name
// is absent because it is the section's name. Changing a key string cuts saved presets off from
// that column.
constexpr std::array kKeys{Key{"rq", &BankMapping::date},      Key{"sj", &BankMapping::time},
                           Key{"je", &BankMapping::amount},    Key{"sr", &BankMapping::credit},
                           Key{"lsh", &BankMapping::reference}, Key{"dfhm", &BankMapping::payer},
                           Key{"fy", &BankMapping::remark}};

bool holdsAll(const QStringList &cells, const QStringList &captions)
{
    for (const QString &caption : captions)
        if (!cells.contains(caption))
            return false;
    return true;
}

QStringList cleanCells(const QStringList &row)
{
    QStringList cells;
    cells.reserve(row.size());
    for (const QString &cell : row)
        cells << cleanCell(cell);
    return cells;
}

// The first header cell that is one of names, tried in their order.
QString firstOf(const QStringList &header, std::initializer_list<const char16_t *> names)
{
    // The order of names decides, not the order of the columns: a header of 日期, 交易日期 gives 交易日期
    // when that name is listed first.
    for (const char16_t *name : names) {
        const QString n = QString::fromUtf16(name);
        if (header.contains(n))
            return n;
    }
    return {};
}

} // namespace

QStringList BankMapping::columns() const
{
    QStringList named;
    for (const Key &k : kKeys)
        if (!(this->*k.column).isEmpty())
            named << this->*k.column;
    return named;
}

QString cleanCell(const QString &cell)
{
    QString text = cell.trimmed();
    // Markers may be stacked, so they go one at a time before the quotes: ="0012" becomes "0012",
    // then 0012. The size test below leaves a lone quote as it is.
    while (text.startsWith(u'`') || text.startsWith(u'\'') || text.startsWith(u'='))
        text = text.mid(1).trimmed();
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

qsizetype bankHeaderRow(const Sheet &sheet, const BankMapping &mapping)
{
    // A mapping without captions would match the very first row, since holdsAll accepts an empty
    // list.
    if (!mapping.isComplete())
        return -1;
    const QStringList captions = mapping.columns();
    for (qsizetype r = 0; r < std::min(sheet.rowCount(), kHeaderSearchRows); ++r)
        if (holdsAll(cleanCells(sheet.row(r)), captions))
            return r;
    return -1;
}

qsizetype guessBankHeaderRow(const Sheet &sheet)
{
    for (qsizetype r = 0; r < std::min(sheet.rowCount(), kHeaderSearchRows); ++r) {
        const BankMapping guess = guessBankMapping(cleanCells(sheet.row(r)));
        // isComplete() cannot serve here, because a guessed mapping has no name.
        if (!guess.date.isEmpty() && (!guess.amount.isEmpty() || !guess.credit.isEmpty()))
            return r;
    }
    return -1;
}

BankMapping guessBankMapping(const QStringList &header)
{
    const QStringList cells = cleanCells(header);
    BankMapping m;
    m.date = firstOf(cells, {u"交易日期", u"记账日期", u"入账日期", u"日期", u"交易时间"});
    // One column does not fill both fields: if 交易时间 already serves as the date, time stays empty.
    if (m.date != QStringLiteral("交易时间"))
        m.time = firstOf(cells, {u"交易时间", u"时间"});
    // 贷方 is named from the bank's side: money coming into the account.
    m.credit = firstOf(cells, {u"收入", u"收入金额", u"贷方发生额", u"贷方金额", u"记账金额(收入)", u"存入金额"});
    // A money-in column takes precedence, so a guess never names both credit and amount.
    if (m.credit.isEmpty())
        m.amount = firstOf(cells, {u"交易金额", u"金额", u"发生额"});
    m.reference = firstOf(cells, {u"交易流水号", u"流水号", u"日 志 号", u"日志号", u"凭证号", u"交易序号"});
    m.payer = firstOf(cells, {u"对方户名", u"对方账户名", u"对方名称", u"对手信息", u"付款人名称", u"对方单位"});
    m.remark = firstOf(cells, {u"附言", u"交易附言", u"用途", u"备注", u"摘要", u"交易摘要"});
    return m;
}

Result<std::vector<BankMapping>> loadBankMappings(FileSystem &fs, const QString &path)
{
    std::vector<BankMapping> mappings;
    if (!fs.exists(path))
        return mappings;
    const IniFile ini(fs, path);
    const Result<QStringList> names = ini.sections();
    if (!names)
        return names.status();
    for (const QString &name : *names) {
        BankMapping m{.name = name};
        for (const Key &k : kKeys)
            m.*k.column = ini.read(name, QString::fromLatin1(k.key));
        // An incomplete section is skipped without an error, and the other presets still load.
        if (m.isComplete())
            mappings.push_back(std::move(m));
    }
    return mappings;
}

Status saveBankMapping(FileSystem &fs, const QString &path, const BankMapping &mapping)
{
    if (!mapping.isComplete())
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("请填写银行名称，并选定日期列和金额（或收入）列"));
    IniFile ini(fs, path);
    // Trimmed, so that a name typed with blanks around it replaces the same preset.
    const QString name = mapping.name.trimmed();
    if (Status s = ini.removeSection(name); !s)
        return s;
    for (const Key &k : kKeys)
        if (Status s = ini.write(name, QString::fromLatin1(k.key), mapping.*k.column); !s)
            return s;
    return {};
}

} // namespace vendrel
