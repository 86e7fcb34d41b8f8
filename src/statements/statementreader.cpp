/*
 * Turns a statement file into a sheet of cells, and the sheet into a Statement. readStatementSheet
 * chooses a reader by the file's suffix, and for a zip it asks findLayout which entry is a
 * provider's bill. readStatement runs findLayout again, this time with the saved bank mappings,
 * and hands the header row to the layout's own function, which fills the Statement through a
 * shared Reader. A file that cannot be read or recognised comes back as an error status, while
 * faulty single rows are collected inside a successful Statement. statementFen is the amount
 * parser that Reader::signedAmount relies on.
 */
#include "statements/statementreader.h"

#include "statements/bankstatement.h"
#include "statements/providerbills.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace vendrel {

using namespace statementrows;

namespace {

// header is a row index counted from 0. bank stays null for the providers' layouts; for a bank it
// points into the vector given to findLayout, so a Found must not outlive that vector.
struct Found {
    StatementLayout layout;
    qsizetype header;
    const BankMapping *bank = nullptr;
};

// Providers are tried before banks, so a loosely matching bank mapping cannot claim a provider's
// bill. Within a row the first matching test wins.
std::optional<Found> findLayout(const Sheet &sheet, const std::vector<BankMapping> &banks)
{
    // The header need not be the first row, so rows 0 to 29 are tested. This limit applies to the
    // providers only; bankHeaderRow does its own search.
    constexpr qsizetype kProviderHeaderRows = 30;
    for (qsizetype r = 0; r < std::min(sheet.rowCount(), kProviderHeaderRows); ++r) {
        const Columns c(sheet.row(r));
        // find gives the column, or -1 for none, so == 0 demands that this caption open the row;
        // has would accept it in any column.
        if (c.find({u"交易时间"}) == 0 && c.has(u"微信订单号") && c.has(u"交易状态"))
            return Found{StatementLayout::WechatMerchant, r};
        if (c.has(u"交易时间") && c.has(u"收/支") && c.has(u"交易单号") && c.has(u"当前状态"))
            return Found{StatementLayout::WechatApp, r};
        if (c.has(u"支付宝交易号") && c.has(u"业务类型") && c.has(u"商家实收"))
            return Found{StatementLayout::AlipayTrade, r};
        if (c.has(u"账务流水号") && c.has(u"业务流水号") && c.has(u"收入金额"))
            return Found{StatementLayout::AlipayAccount, r};
    }
    // The first mapping that fits wins, so the order of banks matters when two of them fit the
    // same file.
    for (const BankMapping &bank : banks)
        if (const qsizetype r = bankHeaderRow(sheet, bank); r >= 0)
            return Found{StatementLayout::Bank, r, &bank};
    return std::nullopt;
}

} // namespace

// Works on digits as text, so no floating-point rounding can occur: "1,234.5" gives whole "1234"
// and cents "50", hence 123450 fen. A number of more than 15 digits yields a value far above the
// storable limit, so that signedAmount can report it as too large and not as malformed.
std::optional<qint64> statementFen(const QString &cell)
{
    // Commas must split the digits into threes or be absent altogether: "1,234" and "1234" pass,
    // "12,34" does not. A digit is needed before the point, so ".50" fails too.
    static const QRegularExpression amount(QStringLiteral(R"(^([+-]?)(\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d{1,2}))?$)"));
    const QRegularExpressionMatch m = amount.match(withoutMoneySigns(cell));
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2);
    whole.remove(u',');
    // Beyond this many digits no amount is storable anyway; keeps the sum inside 64 bits.
    if (whole.size() > 15)
        return qint64(Money::kMaxStorableFen) * 1000;
    // Padding and then cutting makes two digits of whatever was there: "5" becomes "500" and then
    // "50", and no decimals become "00".
    const QString cents = (m.captured(3) + QStringLiteral("00")).left(2);
    const qint64 fen = whole.toLongLong() * 100 + cents.toLongLong();
    return m.captured(1) == u'-' ? -fen : fen;
}

Result<Statement> readStatement(const Sheet &sheet, const QDate &today, const std::vector<BankMapping> &banks)
{
    // found->bank points into banks, which the caller keeps alive for the whole call.
    const std::optional<Found> found = findLayout(sheet, banks);
    if (!found)
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("第1行起：不认识这份对账单的格式。它不是微信或支付宝的账单，也不合已存的任何银行列设置"
                                            "（银行对账单请先“设置银行列”）"));
    Statement statement;
    statement.layout = found->layout;
    // The Reader holds references to sheet and statement, so statement has to exist before it and
    // is filled in place by the function called below.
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
        // Only the Bank layout carries a mapping, so found->bank may be dereferenced in this case
        // alone. All banks share one payment method; the saved name tells them apart on screen.
        readBank(reader, found->header, columns, *found->bank);
        break;
    case StatementLayout::Kept: // the program's own file, never found in a provider's
        break;
    }
    return statement;
}

namespace {

// Alipay's download: a zip holding the 业务明细 and its 汇总, named in GBK without
// saying so; the detail is told by its content. An entry above this size is no bill.
constexpr qint64 kMaxZippedBill = qint64(64) << 20;

// Returns the first .csv entry with a provider's layout. An entry that cannot be read before that
// point refuses the whole zip, even if a good one would follow.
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
        // The size the zip declares is tested first, so an oversized entry is refused without
        // unpacking it.
        if (info.uncompressedSize > quint64(kMaxZippedBill))
            return refused(QStringLiteral("中的文件过大，不是对账单"));
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            return refused(QStringLiteral("无法解压"));
        // Reading one byte past the limit shows whether the entry really is larger than allowed,
        // whatever size the zip declared, while bounding the memory used.
        const QByteArray bytes = entry.read(kMaxZippedBill + 1);
        // The entry is closed before its error is asked for, because the checksum of the unpacked
        // data is compared on closing.
        entry.close();
        if (bytes.size() > kMaxZippedBill || entry.getZipError() != UNZ_OK)
            return refused(QStringLiteral("已损坏，无法解压"));
        Result<Sheet> sheet = readCsv(bytes, TextEncoding::Detect);
        if (!sheet)
            return Status::error(sheet.code(), QStringLiteral("对账单读不出来：") + sheet.message());
        // No bank mappings are passed, so only the providers' layouts count here.
        if (findLayout(*sheet, {}))
            return sheet;
        if (!first)
            first = std::move(*sheet);
    }
    if (!first)
        return refused(QStringLiteral("中没有 .csv 文件"));
    // No entry was recognised, so the first .csv is handed on; readStatement may still match it to
    // a bank mapping.
    return *first;
}

} // namespace

Result<Sheet> readStatementSheet(const FileSystem &fs, const QString &path)
{
    // suffix() takes only what follows the last dot, so "bill.csv.zip" counts as "zip". Lowering
    // the case lets ".CSV" through as well. The zip branch opens path itself and does not go
    // through fs.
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
