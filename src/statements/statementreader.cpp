#include "statements/statementreader.h"

#include "storage/paymethods.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace vendrel {

namespace {

// A statement's date-time cell: the date with its time, and whether the seconds
// were there (a spreadsheet program that re-saved the file drops them).
struct CellTime {
    QDateTime time;
    bool seconds = false;
};

std::optional<CellTime> parseCellTime(const QString &text)
{
    static const QRegularExpression dashed(
        QStringLiteral(R"(^(\d{4})[-/.年](\d{1,2})[-/.月](\d{1,2})日?(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression digits(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})(?:\s*(\d{2}):?(\d{2}):?(\d{2}))?$)"));
    QRegularExpressionMatch m = dashed.match(text);
    if (!m.hasMatch())
        m = digits.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const bool hasTime = m.hasCaptured(4);
    const QTime at = hasTime ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()) : QTime(0, 0);
    if (!day.isValid() || !at.isValid())
        return std::nullopt;
    return CellTime{QDateTime(day, at), !hasTime || m.hasCaptured(6)};
}

// A time cell beside a date cell: 123456, 12:34:56 or 12:34.
std::optional<QTime> parseClock(const QString &text)
{
    static const QRegularExpression clock(QStringLiteral(R"(^(\d{1,2}):?(\d{2})(?::?(\d{2}))?$)"));
    const QRegularExpressionMatch m = clock.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime at(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return at.isValid() ? std::optional<QTime>(at) : std::nullopt;
}

// 4.20000E+27: a reference a spreadsheet program turned into a number.
bool isRewrittenNumber(const QString &text)
{
    static const QRegularExpression scientific(QStringLiteral(R"(^[+-]?\d(\.\d+)?[eE][+-]?\d+$)"));
    return scientific.match(text).hasMatch();
}

QString withoutMoneySigns(QString text)
{
    text = cleanCell(text);
    text.remove(u'¥');
    text.remove(u'￥');
    if (text.endsWith(u'元'))
        text.chop(1);
    return text.trimmed();
}

// The cells of one row by the header's captions.
class Columns {
public:
    explicit Columns(const QStringList &header)
    {
        for (const QString &cell : header)
            m_header << cleanCell(cell);
    }
    // The first column whose caption starts with one of names (在 (元) and （元） alike).
    int find(std::initializer_list<const char16_t *> names) const
    {
        for (const char16_t *name : names) {
            const QString n = QString::fromUtf16(name);
            for (int i = 0; i < m_header.size(); ++i)
                if (m_header[i].startsWith(n))
                    return i;
        }
        return -1;
    }
    bool has(const char16_t *name) const { return find({name}) >= 0; }
    // The column of exactly this caption; -1 for none (or an empty caption).
    int exact(const QString &caption) const { return caption.isEmpty() ? -1 : int(m_header.indexOf(caption)); }

private:
    QStringList m_header;
};

struct Row {
    int line;
    QStringList cells;
    QString at(int column) const { return column >= 0 && column < cells.size() ? cleanCell(cells[column]) : QString(); }
    bool isBlank() const
    {
        for (const QString &cell : cells)
            if (!cleanCell(cell).isEmpty())
                return false;
        return true;
    }
};

// What every layout shares: the rows after the header, the checks of a time,
// an amount and a reference, and the statement being filled.
class Reader {
public:
    Reader(const Sheet &sheet, const QDate &today, Statement &statement)
        : m_sheet(sheet), m_today(today), m_statement(statement)
    {
    }

    Row row(qsizetype r) const { return {int(r + 1), m_sheet.row(r)}; }
    qsizetype rows() const { return m_sheet.rowCount(); }

    void refuse(int line, const QString &reason) { m_statement.refused.push_back({line, reason}); }

    // A time the provider writes to the second; a missing second or a day after today is refused.
    std::optional<QDateTime> providerTime(const Row &row, int column, bool needSeconds = true)
    {
        const QString text = row.at(column);
        const std::optional<CellTime> t = parseCellTime(text);
        if (!t) {
            refuse(row.line, QStringLiteral("交易时间“%1”不是日期").arg(text));
            return std::nullopt;
        }
        if (needSeconds && !t->seconds) {
            refuse(row.line, QStringLiteral("交易时间“%1”少了秒：文件像是被电子表格程序改存过，请用原始下载的文件").arg(text));
            return std::nullopt;
        }
        return checkedDay(row, t->time);
    }

    std::optional<QDateTime> checkedDay(const Row &row, const QDateTime &time)
    {
        if (time.date() > m_today) {
            refuse(row.line, QStringLiteral("交易日期%1晚于今天").arg(time.date().toString(QStringLiteral("yyyy-MM-dd"))));
            return std::nullopt;
        }
        return time;
    }

    // A signed amount of the row; refused with the reason when malformed.
    std::optional<Money> signedAmount(const Row &row, int column)
    {
        const QString text = withoutMoneySigns(row.at(column));
        if (text.isEmpty())
            return Money();
        const std::optional<qint64> fen = statementFen(text);
        if (!fen) {
            static const QRegularExpression tooPrecise(QStringLiteral(R"(^[+-]?[\d,]*\.\d{3,}$)"));
            refuse(row.line, tooPrecise.match(text).hasMatch() ? QStringLiteral("金额“%1”多于两位小数").arg(text)
                                                               : QStringLiteral("金额“%1”不是金额").arg(text));
            return std::nullopt;
        }
        const Money amount = Money::fromFen(*fen);
        if (!amount.isStorable()) {
            refuse(row.line, QStringLiteral("金额“%1”超出了一笔缴费能记的%2元")
                                 .arg(text, moneyText(Money::fromFen(Money::kMaxStorableFen))));
            return std::nullopt;
        }
        return amount;
    }

    // The amount of a payment row: above 0.
    std::optional<Money> paymentAmount(const Row &row, int column)
    {
        const std::optional<Money> amount = signedAmount(row, column);
        if (amount && *amount < Money()) {
            refuse(row.line, QStringLiteral("收款金额“%1”是负数").arg(row.at(column)));
            return std::nullopt;
        }
        return amount;
    }

    std::optional<QString> reference(const Row &row, int column)
    {
        const QString text = row.at(column);
        if (text.isEmpty()) {
            refuse(row.line, QStringLiteral("没有交易单号"));
            return std::nullopt;
        }
        if (isRewrittenNumber(text)) {
            refuse(row.line, QStringLiteral("交易单号“%1”已被电子表格程序改写成科学计数，无法核对是否入过账；请用原始下载的文件")
                                 .arg(text));
            return std::nullopt;
        }
        if (text.size() > kMaxReferenceLength) {
            refuse(row.line, QStringLiteral("交易单号“%1”超过%2个字符").arg(text).arg(kMaxReferenceLength));
            return std::nullopt;
        }
        return text;
    }

    // A payment of nothing (a voucher paid it all) moves no money.
    void payment(StatementRow row)
    {
        if (row.amount.isZero()) {
            row.note = QStringLiteral("金额为0");
            apart(std::move(row));
        } else {
            m_statement.payments.push_back(std::move(row));
        }
    }
    void apart(StatementRow row) { m_statement.apart.push_back(std::move(row)); }
    void summary(const Row &row)
    {
        apart({.line = row.line, .remark = row.cells.join(u' ').simplified(), .note = QStringLiteral("汇总")});
    }

private:
    const Sheet &m_sheet;
    QDate m_today;
    Statement &m_statement;
};

QString joined(const QString &a, const QString &b)
{
    if (a.isEmpty() || a == u'/')
        return b == u'/' ? QString() : b;
    if (b.isEmpty() || b == u'/')
        return a;
    return a + u' ' + b;
}

// 微信支付 商户平台 交易账单: every cell after a backtick, a summary header and row at the end.
void readWechatMerchant(Reader &reader, qsizetype header, const Columns &c)
{
    const int time = c.find({u"交易时间"});
    const int reference = c.find({u"微信订单号"});
    const int payer = c.find({u"用户标识"});
    const int state = c.find({u"交易状态"});
    const int amount = c.find({u"应结订单金额", u"总金额"});
    const int goods = c.find({u"商品名称"});
    const int attach = c.find({u"商户数据包"});
    const int refund = c.find({u"退款金额"});
    const int refundReference = c.find({u"微信退款单号"});
    for (qsizetype r = header + 1; r < reader.rows(); ++r) {
        const Row row = reader.row(r);
        if (row.isBlank())
            continue;
        if (row.at(0).startsWith(QStringLiteral("总交易单数"))) {
            reader.summary(row);
            if (r + 1 < reader.rows())
                reader.summary(reader.row(++r));
            continue;
        }
        const std::optional<QDateTime> at = reader.providerTime(row, time);
        const std::optional<QString> ref = reader.reference(row, reference);
        const QString status = row.at(state);
        const QString words = joined(row.at(goods), row.at(attach));
        if (status == QStringLiteral("SUCCESS")) {
            const std::optional<Money> money = reader.paymentAmount(row, amount);
            if (at && ref && money)
                reader.payment({row.line, *at, *money, *ref, row.at(payer), words, {}});
        } else {
            const std::optional<Money> money = reader.signedAmount(row, refund);
            const QString note = status == QStringLiteral("REFUND")    ? QStringLiteral("退款")
                                 : status == QStringLiteral("REVOKED") ? QStringLiteral("撤销")
                                                                      : status;
            if (at && money)
                reader.apart({row.line, *at, -*money, row.at(refundReference).isEmpty() ? ref.value_or(QString())
                                                                                       : row.at(refundReference),
                              row.at(payer), words, note});
        }
    }
}

// 微信支付账单明细 (a 收款码 account): sixteen lines before the header, 收/支 per row.
void readWechatApp(Reader &reader, qsizetype header, const Columns &c)
{
    const int time = c.find({u"交易时间"});
    const int kind = c.find({u"交易类型"});
    const int payer = c.find({u"交易对方"});
    const int goods = c.find({u"商品"});
    const int inOut = c.find({u"收/支"});
    const int amount = c.find({u"金额"});
    const int state = c.find({u"当前状态"});
    const int reference = c.find({u"交易单号"});
    const int remark = c.find({u"备注"});
    for (qsizetype r = header + 1; r < reader.rows(); ++r) {
        const Row row = reader.row(r);
        if (row.isBlank())
            continue;
        const std::optional<QDateTime> at = reader.providerTime(row, time);
        const std::optional<QString> ref = reader.reference(row, reference);
        const std::optional<Money> money = reader.signedAmount(row, amount);
        // The payer's note is glued after the office's own words for the code.
        QString words = row.at(goods);
        words.remove(QStringLiteral("收款方备注:二维码收款"));
        words.remove(QStringLiteral("付款方留言:"));
        words = joined(words.trimmed(), row.at(remark));
        const QString status = row.at(state);
        const bool incoming = row.at(inOut) == QStringLiteral("收入") && !status.contains(u'退');
        if (!at || !ref || !money)
            continue;
        if (incoming && *money > Money())
            reader.payment({row.line, *at, *money, *ref, row.at(payer), words, {}});
        else
            reader.apart({row.line, *at, *money, *ref, row.at(payer), words, joined(row.at(kind), status)});
    }
}

// Rows of an Alipay bill: '#' lines around the list, the totals after it.
template <typename Visit>
void readAlipayRows(Reader &reader, qsizetype header, Visit visit)
{
    for (qsizetype r = header + 1; r < reader.rows(); ++r) {
        const Row row = reader.row(r);
        if (row.isBlank())
            continue;
        if (row.at(0).startsWith(u'#')) {
            if (row.at(0).contains(QStringLiteral("合计")))
                reader.summary(row);
            continue;
        }
        visit(row);
    }
}

// 支付宝 业务明细: 交易 rows are payments, 退款 rows are negative and keep the payment's 支付宝交易号.
void readAlipayTrade(Reader &reader, qsizetype header, const Columns &c)
{
    const int reference = c.find({u"支付宝交易号"});
    const int kind = c.find({u"业务类型"});
    const int goods = c.find({u"商品名称"});
    const int done = c.find({u"完成时间"});
    const int payer = c.find({u"对方账户"});
    const int received = c.find({u"商家实收"});
    const int refundReference = c.find({u"退款批次号"});
    const int remark = c.find({u"备注"});
    readAlipayRows(reader, header, [&](const Row &row) {
        const std::optional<QDateTime> at = reader.providerTime(row, done);
        const std::optional<QString> ref = reader.reference(row, reference);
        const QString words = joined(row.at(goods), row.at(remark));
        if (row.at(kind) == QStringLiteral("交易")) {
            const std::optional<Money> money = reader.paymentAmount(row, received);
            if (at && ref && money)
                reader.payment({row.line, *at, *money, *ref, row.at(payer), words, {}});
        } else if (const std::optional<Money> money = reader.signedAmount(row, received); at && money) {
            reader.apart({row.line, *at, *money, row.at(refundReference).isEmpty() ? ref.value_or(QString())
                                                                                : row.at(refundReference),
                          row.at(payer), words, row.at(kind)});
        }
    });
}

// 支付宝 账务明细: 在线支付 income is a payment, under its 业务流水号 (the 支付宝交易号 of 业务明细).
void readAlipayAccount(Reader &reader, qsizetype header, const Columns &c)
{
    const int reference = c.find({u"业务流水号"});
    const int goods = c.find({u"商品名称"});
    const int time = c.find({u"发生时间"});
    const int payer = c.find({u"对方账号"});
    const int income = c.find({u"收入金额"});
    const int spent = c.find({u"支出金额"});
    const int kind = c.find({u"业务类型"});
    const int remark = c.find({u"备注"});
    readAlipayRows(reader, header, [&](const Row &row) {
        const std::optional<QDateTime> at = reader.providerTime(row, time);
        const std::optional<Money> in = reader.signedAmount(row, income);
        const std::optional<Money> out = reader.signedAmount(row, spent);
        const QString words = joined(row.at(goods), row.at(remark));
        if (row.at(kind) == QStringLiteral("在线支付") && in && *in < Money()) {
            reader.refuse(row.line, QStringLiteral("收入金额“%1”是负数").arg(row.at(income)));
        } else if (row.at(kind) == QStringLiteral("在线支付") && in && *in > Money()) {
            const std::optional<QString> ref = reader.reference(row, reference);
            if (at && ref)
                reader.payment({row.line, *at, *in, *ref, row.at(payer), words, {}});
        } else if (at && in && out) {
            const Money net = *in - (*out < Money() ? -*out : *out);
            reader.apart({row.line, *at, net, row.at(reference), row.at(payer), words, row.at(kind)});
        }
    });
}

// What sets a bank credit apart from a household's payment, by the words of its row.
QString bankRowApart(const QString &words)
{
    // A provider's settlement is the channel's takings, booked from its own bill.
    for (const char16_t *w : {u"财付通", u"支付宝", u"微信", u"结算", u"清算"})
        if (words.contains(QString::fromUtf16(w)))
            return QStringLiteral("结算款");
    if (words.contains(QStringLiteral("冲正")))
        return QStringLiteral("冲正");
    if (words.contains(QStringLiteral("结息")) || words.contains(QStringLiteral("利息")))
        return QStringLiteral("结息");
    return {};
}

// A reference for a bank row without one: its own cells, and how often the same cells came before.
QString madeReference(const QStringList &cells, QHash<QString, int> &seen)
{
    const QString key = cells.join(u'\x1f');
    const int n = seen[key]++;
    const QByteArray hash = QCryptographicHash::hash((key + QString::number(n)).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("行") + QString::fromLatin1(hash.toHex().left(16));
}

void readBank(Reader &reader, qsizetype header, const Columns &c, const BankMapping &m)
{
    const auto col = [&](const QString &caption) { return c.exact(caption); };
    const int date = col(m.date), time = col(m.time), amount = col(m.amount), credit = col(m.credit);
    const int reference = col(m.reference), payer = col(m.payer), remark = col(m.remark);
    QHash<QString, int> seen;
    for (qsizetype r = header + 1; r < reader.rows(); ++r) {
        const Row row = reader.row(r);
        if (row.isBlank())
            continue;
        std::optional<CellTime> day = parseCellTime(row.at(date));
        if (!day) {
            // A totals line (人民币合计) or a footer has no date.
            if (row.cells.join(QString()).contains(QStringLiteral("合计")) || row.at(date).isEmpty())
                reader.summary(row);
            else
                reader.refuse(row.line, QStringLiteral("日期“%1”不是日期").arg(row.at(date)));
            continue;
        }
        QDateTime at = day->time;
        if (time >= 0 && !row.at(time).isEmpty()) {
            const std::optional<QTime> clock = parseClock(row.at(time));
            if (!clock) {
                reader.refuse(row.line, QStringLiteral("时间“%1”不是时间").arg(row.at(time)));
                continue;
            }
            at.setTime(*clock);
        }
        const std::optional<QDateTime> checked = reader.checkedDay(row, at);
        const std::optional<Money> money = reader.signedAmount(row, credit >= 0 ? credit : amount);
        if (!checked || !money)
            continue;
        QString ref;
        if (!row.at(reference).isEmpty()) {
            const std::optional<QString> given = reader.reference(row, reference);
            if (!given)
                continue;
            ref = *given;
        } else {
            ref = madeReference(row.cells, seen);
        }
        const QString words = joined(row.at(payer), row.at(remark));
        StatementRow out{row.line, *checked, *money, ref, row.at(payer), row.at(remark), {}};
        if (*money <= Money())
            out.note = QStringLiteral("支出");
        else
            out.note = bankRowApart(words);
        if (out.note.isEmpty())
            reader.payment(std::move(out));
        else
            reader.apart(std::move(out));
    }
}

struct Found {
    StatementLayout layout;
    qsizetype header;
    const BankMapping *bank = nullptr;
};

std::optional<Found> findLayout(const Sheet &sheet, const std::vector<BankMapping> &banks)
{
    constexpr qsizetype kProviderHeaderRows = 30;
    for (qsizetype r = 0; r < std::min(sheet.rowCount(), kProviderHeaderRows); ++r) {
        const Columns c(sheet.row(r));
        if (c.find({u"交易时间"}) == 0 && c.has(u"微信订单号") && c.has(u"交易状态"))
            return Found{StatementLayout::WechatMerchant, r};
        if (c.has(u"交易时间") && c.has(u"收/支") && c.has(u"交易单号") && c.has(u"当前状态"))
            return Found{StatementLayout::WechatApp, r};
        if (c.has(u"支付宝交易号") && c.has(u"业务类型") && c.has(u"商家实收"))
            return Found{StatementLayout::AlipayTrade, r};
        if (c.has(u"账务流水号") && c.has(u"业务流水号") && c.has(u"收入金额"))
            return Found{StatementLayout::AlipayAccount, r};
    }
    for (const BankMapping &bank : banks)
        if (const qsizetype r = bankHeaderRow(sheet, bank); r >= 0)
            return Found{StatementLayout::Bank, r, &bank};
    return std::nullopt;
}

} // namespace

std::optional<qint64> statementFen(const QString &cell)
{
    static const QRegularExpression amount(QStringLiteral(R"(^([+-]?)(\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d{1,2}))?$)"));
    const QRegularExpressionMatch m = amount.match(withoutMoneySigns(cell));
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2);
    whole.remove(u',');
    // Beyond this many digits no amount is storable anyway; keeps the sum inside 64 bits.
    if (whole.size() > 15)
        return qint64(Money::kMaxStorableFen) * 1000;
    const QString cents = (m.captured(3) + QStringLiteral("00")).left(2);
    const qint64 fen = whole.toLongLong() * 100 + cents.toLongLong();
    return m.captured(1) == u'-' ? -fen : fen;
}

Result<Statement> readStatement(const Sheet &sheet, const QDate &today, const std::vector<BankMapping> &banks)
{
    const std::optional<Found> found = findLayout(sheet, banks);
    if (!found)
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("第1行起：不认识这份对账单的格式。它不是微信或支付宝的账单，也不合已存的任何银行列设置"
                                            "（银行对账单请先“设置银行列”）"));
    Statement statement;
    statement.layout = found->layout;
    Reader reader(sheet, today, statement);
    const Columns columns(sheet.row(found->header));
    switch (found->layout) {
    case StatementLayout::WechatMerchant:
        statement.method = kMethodWechat;
        statement.layoutName = QStringLiteral("微信支付交易账单");
        readWechatMerchant(reader, found->header, columns);
        break;
    case StatementLayout::WechatApp:
        statement.method = kMethodWechat;
        statement.layoutName = QStringLiteral("微信支付账单明细");
        readWechatApp(reader, found->header, columns);
        break;
    case StatementLayout::AlipayTrade:
        statement.method = kMethodAlipay;
        statement.layoutName = QStringLiteral("支付宝业务明细");
        readAlipayTrade(reader, found->header, columns);
        break;
    case StatementLayout::AlipayAccount:
        statement.method = kMethodAlipay;
        statement.layoutName = QStringLiteral("支付宝账务明细");
        readAlipayAccount(reader, found->header, columns);
        break;
    case StatementLayout::Bank:
        statement.method = kMethodBank;
        statement.layoutName = found->bank->name;
        readBank(reader, found->header, columns, *found->bank);
        break;
    }
    return statement;
}

namespace {

// Alipay's download: a zip holding the 业务明细 and its 汇总, named in GBK without
// saying so; the detail is told by its content. An entry above this size is no bill.
constexpr qint64 kMaxZippedBill = qint64(64) << 20;

Result<Sheet> readZippedBill(const QString &path)
{
    const auto refused = [&](const QString &why) {
        return Status::error(StatusCode::RefusedInput, QStringLiteral("对账单读不出来：%1 %2").arg(path, why));
    };
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return refused(QStringLiteral("不是完好的 zip 文件"));
    std::optional<Sheet> first;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info) || !info.name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
            continue;
        if (info.uncompressedSize > quint64(kMaxZippedBill))
            return refused(QStringLiteral("中的文件过大，不是对账单"));
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            return refused(QStringLiteral("无法解压"));
        const QByteArray bytes = entry.read(kMaxZippedBill + 1);
        entry.close();
        if (bytes.size() > kMaxZippedBill || entry.getZipError() != UNZ_OK)
            return refused(QStringLiteral("已损坏，无法解压"));
        Result<Sheet> sheet = readCsv(bytes, TextEncoding::Detect);
        if (!sheet)
            return Status::error(sheet.code(), QStringLiteral("对账单读不出来：") + sheet.message());
        if (findLayout(*sheet, {}))
            return sheet;
        if (!first)
            first = std::move(*sheet);
    }
    if (!first)
        return refused(QStringLiteral("中没有 .csv 文件"));
    return *first;
}

} // namespace

Result<Sheet> readStatementSheet(const FileSystem &fs, const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("zip"))
        return readZippedBill(path);
    if (suffix != QStringLiteral("csv") && suffix != QStringLiteral("xlsx"))
        return Status::error(StatusCode::RefusedInput, QStringLiteral("对账单只能是 .csv、.xlsx 或支付宝下载的 .csv.zip 文件"));
    Result<Sheet> sheet = readSheetFile(fs, path, TextEncoding::Detect);
    if (!sheet)
        return Status::error(sheet.code(), QStringLiteral("对账单读不出来：") + sheet.message());
    return sheet;
}

} // namespace vendrel
