// Reading the providers' statements: each layout's payments and the rows set
// apart, in UTF-8 and GBK; and the refusals, each with its line.
#include "statementfixtures.h"

#include "statements/statementreader.h"
#include "subscribers/workbooks.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Reads the fixture statements from bytes and compares the three lists a statement comes back
// with: payments, rows set apart with a note, and refused rows with line and reason. read() hands
// on the status of a failed CSV reading, so a test gets one Result whichever step refused the
// file. The zip and workbook tests start from a file on disk and go through readStatementSheet
// instead. Rows are judged against a fixed today, 5 January 2027, so the fixtures' dates do not
// age.
Result<Statement> read(const QByteArray &bytes, const std::vector<BankMapping> &banks = {bankMapping()})
{
    const Result<Sheet> sheet = readCsv(bytes, TextEncoding::Detect);
    if (!sheet)
        return sheet.status();
    return readStatement(*sheet, kStatementToday, banks);
}

// What a payment must come out as: the amount in fen, and the time as text down to the second.
struct Expected {
    QString reference;
    qint64 fen;
    QString time;
    QString remark;
};

void expectPayments(const Statement &s, const std::vector<Expected> &expected)
{
    EXPECT_EQ(s.payments.size(), expected.size());
    // Stops at the shorter list, so that after a wrong count the rows that did come are still
    // compared and shown.
    for (size_t i = 0; i < std::min(expected.size(), s.payments.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.payments[i].reference, expected[i].reference);
        EXPECT_EQ(s.payments[i].amount.fen(), expected[i].fen);
        EXPECT_EQ(s.payments[i].time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), expected[i].time);
        EXPECT_EQ(s.payments[i].remark, expected[i].remark);
    }
}

// Notes in the order of the rows set apart, so one comparison checks their number, order and kind.
QStringList notes(const Statement &s)
{
    QStringList out;
    for (const StatementRow &row : s.apart)
        out << row.note;
    return out;
}

} // namespace

TEST(StatementReader, WechatMerchantBillInUtf8AndGbk)
{
    // Plain UTF-8, UTF-8 with a byte order mark, and GBK must all give the same statement. A mark
    // left on the first cell would spoil the column name 交易时间.
    for (const QByteArray &bytes : {utf8(wechatMerchantBill()), QByteArray("\xEF\xBB\xBF") + utf8(wechatMerchantBill()),
                                    gbkBytes(wechatMerchantBill())}) {
        const Result<Statement> s = read(bytes);
        EXPECT_TRUE(s.isOk()) << s.message().toStdString();
        // Goes on to the next encoding, as a failed Result has no statement to look into.
        if (!s)
            continue;
        EXPECT_EQ(s->layout, StatementLayout::WechatMerchant);
        EXPECT_EQ(s->method, kMethodWechat);
        EXPECT_TRUE(s->refused.empty());
        // The backquote before each value is gone, the reference is the provider's order number
        // and not the merchant's YX001, and the remark joins 商品名称 and 商户数据包 with a space.
        expectPayments(*s, {{QStringLiteral("4200000001202701041234567890"), 3000, QStringLiteral("2027-01-04 08:12:33"),
                             QStringLiteral("有线电视收视费 用户编号001")},
                            {QStringLiteral("4200000001202701049876543210"), 4550, QStringLiteral("2027-01-04 09:40:05"),
                             QStringLiteral("有线电视收视费 李四 西村二组")}});
        // The refund keeps the payment's order number; its own is the refund number.
        EXPECT_EQ(notes(*s), (QStringList{QStringLiteral("退款"), QStringLiteral("汇总"), QStringLiteral("汇总")}));
        EXPECT_EQ(s->apart[0].reference, QStringLiteral("50300000012027010400000000001"));
        // The bill prints the refund as a positive 10.00 in 退款金额; the row set apart carries it as
        // a negative amount.
        EXPECT_EQ(s->apart[0].amount.fen(), -1000);
    }
}

TEST(StatementReader, AlipayBillsBookTheSamePaymentUnderOneReference)
{
    const Result<Statement> trade = read(gbkBytes(alipayTradeBill()));
    ASSERT_TRUE(trade.isOk()) << trade.message().toStdString();
    EXPECT_EQ(trade->layout, StatementLayout::AlipayTrade);
    EXPECT_FALSE(trade->isRefused());
    // The TAB after the order number is dropped, and the time is 完成时间, 10:00:05, not 创建时间, five
    // seconds earlier.
    expectPayments(*trade, {{QStringLiteral("2027010422001400001"), 6000, QStringLiteral("2027-01-04 10:00:05"),
                             QStringLiteral("收视费 用户编号002")}});
    // The refund, then the two 合计 lines that follow the table.
    EXPECT_EQ(notes(*trade), (QStringList{QStringLiteral("退款"), QStringLiteral("汇总"), QStringLiteral("汇总")}));
    // A refund shares the payment's order number, so it goes under its own batch number.
    EXPECT_EQ(trade->apart[0].reference, QStringLiteral("R1"));

    const Result<Statement> account = read(gbkBytes(alipayAccountBill()));
    ASSERT_TRUE(account.isOk()) << account.message().toStdString();
    EXPECT_EQ(account->layout, StatementLayout::AlipayAccount);
    EXPECT_EQ(account->method, kMethodAlipay);
    // The reference comes from 业务流水号. The 账务流水号 in the first column differs from row to row, and
    // with it the payment would not be recognised as the one in the trade bill.
    expectPayments(*account, {{QStringLiteral("2027010422001400001"), 6000, QStringLiteral("2027-01-04 10:00:05"),
                               QStringLiteral("收视费 用户编号002")}});
    // The service fee row has the payment's 业务流水号 too; setting it apart keeps that reference to
    // one payment.
    EXPECT_EQ(notes(*account), (QStringList{QStringLiteral("收费"), QStringLiteral("汇总"), QStringLiteral("汇总")}));
}

TEST(StatementReader, WechatAppExportTakesThePayersNote)
{
    const Result<Statement> s = read(utf8(wechatAppBill()));
    ASSERT_TRUE(s.isOk()) << s.message().toStdString();
    EXPECT_EQ(s->layout, StatementLayout::WechatApp);
    // The header is found below sixteen lines of preamble. Of the 商品 cell just the text after
    // 付款方留言: is kept, since the words before it are the app's own.
    expectPayments(*s, {{QStringLiteral("100003990127010400001"), 2000, QStringLiteral("2027-01-04 12:00:01"),
                         QStringLiteral("王五东庄一组")}});
    EXPECT_EQ(s->payments[0].payer, QStringLiteral("阿明"));
    ASSERT_EQ(s->apart.size(), 1u);
    // For this outgoing row the note is made of 交易类型 and 当前状态.
    EXPECT_EQ(s->apart[0].note, QStringLiteral("商户消费 支付成功"));
}

TEST(StatementReader, BankStatementThroughItsMappingSetsSettlementsApart)
{
    const Result<Statement> s = read(gbkBytes(bankStatement()));
    ASSERT_TRUE(s.isOk()) << s.message().toStdString();
    EXPECT_EQ(s->layout, StatementLayout::Bank);
    EXPECT_EQ(s->method, kMethodBank);
    // The layout's name is the one given in the mapping.
    EXPECT_EQ(s->layoutName, QStringLiteral("工商银行"));
    EXPECT_FALSE(s->isRefused()) << s->refused.front().reason.toStdString();
    // The quoted 1,200.00 becomes 120000 fen, and the separate date and time cells, 2027-01-04 and
    // 093000, become one time.
    expectPayments(*s, {{QStringLiteral("B001"), 120000, QStringLiteral("2027-01-04 09:30:00"),
                         QStringLiteral("东庄一组 全年")}});
    EXPECT_EQ(s->payments[0].payer, QStringLiteral("赵六"));
    // The settlement and the totals line both have a figure under 收入, so a credit alone does not
    // make a row a payment.
    EXPECT_EQ(notes(*s), (QStringList{QStringLiteral("支出"), QStringLiteral("结算款"), QStringLiteral("汇总")}));

    // Without the mapping the file is no known layout.
    const Result<Statement> unknown = read(gbkBytes(bankStatement()), {});
    EXPECT_EQ(unknown.code(), StatusCode::RefusedInput);
    EXPECT_TRUE(unknown.message().contains(QStringLiteral("第1行"))) << unknown.message().toStdString();
}

TEST(StatementReader, APaymentOfNothingIsSetApart)
{
    // Moves the 30.00 from 应结订单金额 to 代金券金额, so nothing is left to settle. The 订单金额 near the end of
    // the row still says 30.00 and must not be taken instead.
    const Result<Statement> s = read(utf8(wechatMerchantBill().replace(QStringLiteral("`30.00,`0.00,`0"), QStringLiteral("`0.00,`30.00,`0"))));
    ASSERT_TRUE(s.isOk());
    // The 45.50 payment is left.
    EXPECT_EQ(s->payments.size(), 1u);
    EXPECT_EQ(s->apart.front().note, QStringLiteral("金额为0"));
}

TEST(StatementReader, BankRowsWithoutReferenceGetTheSameMadeOneEachRead)
{
    BankMapping m = bankMapping();
    // No column is named for the reference, so the reader has to make one for each row.
    m.reference.clear();
    const QString twice = bankStatement().replace(QStringLiteral("\"1,200.00\",,赵六"), QStringLiteral("20,,赵六"))
                          + QString();
    const Result<Statement> a = read(gbkBytes(twice), {m});
    const Result<Statement> b = read(gbkBytes(twice), {m});
    ASSERT_TRUE(a.isOk() && b.isOk());
    ASSERT_EQ(a->payments.size(), 1u);
    // Equal on each reading of the same bytes; a made reference that changed would let the same
    // statement be booked again.
    EXPECT_EQ(a->payments[0].reference, b->payments[0].reference);
    EXPECT_TRUE(a->payments[0].reference.startsWith(QStringLiteral("行")));
}

TEST(StatementReader, BadRowsAreRefusedWithTheirLine)
{
    // Row 2 of the merchant bill is the first payment; each case rewrites one of its cells.
    struct Case {
        const char *what;
        QString from, to;
        QString reason; // a part of the refusal
    };
    // Five cells from 应结订单金额 on, enough to hit the amount and not the 订单金额 further along the row.
    const QString payment = QStringLiteral("`30.00,`0.00,`0,`0,`0.00");
    // Besides plain bad values there are cells as a spreadsheet may save them again: a time cut to
    // the minute and a long number turned into an exponent, whose lost digits cannot be got back.
    // 3O.00 has the letter O for a zero, and the long reference has 65 characters, one over the
    // limit.
    const Case cases[] = {
        {"three decimals", payment, QStringLiteral("`30.001,`0.00,`0,`0,`0.00"), QStringLiteral("多于两位小数")},
        {"negative", payment, QStringLiteral("`-30.00,`0.00,`0,`0,`0.00"), QStringLiteral("负数")},
        {"beyond the field", payment, QStringLiteral("`131072.01,`0.00,`0,`0,`0.00"), QStringLiteral("超出")},
        {"not a number", payment, QStringLiteral("`3O.00,`0.00,`0,`0,`0.00"), QStringLiteral("不是金额")},
        {"in the future", QStringLiteral("`2027-01-04 08:12:33"), QStringLiteral("`2027-01-06 08:12:33"),
         QStringLiteral("晚于今天")},
        {"seconds lost", QStringLiteral("`2027-01-04 08:12:33"), QStringLiteral("2027/1/4 8:12"), QStringLiteral("少了秒")},
        {"reference rewritten", QStringLiteral("`4200000001202701041234567890,`YX001"),
         QStringLiteral("4.20000E+27,`YX001"), QStringLiteral("科学计数")},
        {"reference too long", QStringLiteral("`4200000001202701041234567890,`YX001"),
         QStringLiteral("`") + QString(65, u'4') + QStringLiteral(",`YX001"), QStringLiteral("超过64个字符")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString text = wechatMerchantBill();
        const qsizetype at = text.indexOf(c.from);
        // Fails when the bill no longer contains the text, as the case would then test nothing.
        EXPECT_GE(at, 0);
        text.replace(at, c.from.size(), c.to);
        const Result<Statement> s = read(utf8(text));
        // A bad row does not fail the reading: the Result is good, and the refusal is carried
        // inside the statement.
        EXPECT_TRUE(s.isOk()) << s.message().toStdString();
        if (!s)
            continue;
        EXPECT_EQ(s->refused.size(), 1u);
        EXPECT_TRUE(s->isRefused());
        for (const RefusedRow &r : s->refused) {
            EXPECT_EQ(r.line, 2);
            EXPECT_TRUE(r.reason.contains(c.reason)) << r.reason.toStdString();
        }
    }
}

TEST(StatementReader, FilesOfNoKnownLayoutOrEncodingAreRefused)
{
    // A readable table with unknown columns, undecodable bytes, and an empty file. Each refusal
    // names the first line, even where there is no line to read.
    const QByteArray cases[] = {
        utf8(QStringLiteral("姓名,地址\n张三,东庄\n")),
        QByteArray("\x81\x20\xff\xfe,\x80\n"), // neither UTF-8 nor GBK
        QByteArray(),
    };
    for (const QByteArray &bytes : cases) {
        // Shown in hex because not all of these bytes are text.
        SCOPED_TRACE(bytes.toHex().toStdString());
        const Result<Statement> s = read(bytes);
        EXPECT_FALSE(s.isOk());
        EXPECT_TRUE(s.message().contains(QStringLiteral("第1行"))) << s.message().toStdString();
    }
}

TEST(StatementReader, AmountsAreReadAsTextToTheFen)
{
    const struct {
        const char *text;
        // No value means that the text is no amount, which differs from 0: an empty cell gives
        // nothing, not zero fen. 1,23.00 fails for its misplaced comma. A minus sign is read here;
        // refusing a negative payment is left to the statement reader.
        std::optional<qint64> fen;
    } cases[] = {{"30", 3000},         {"0.1", 10},          {"¥23.00", 2300},       {"\"1,234.56\"", 123456},
                 {"+10000.00", 1000000}, {"-10.5", -1050},   {"12.345", std::nullopt}, {"1,23.00", std::nullopt},
                 {"1e3", std::nullopt},  {"", std::nullopt}, {"0.07", 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(statementFen(QString::fromUtf8(c.text)), c.fen);
    }
}

TEST(StatementReader, AlipaysZippedDownloadIsReadFromItsDetailFile)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("20885000000000000156_20270104.csv.zip"));
    // The totals file first: the detail is found by what it holds, not by its name.
    test::writeZip(path, {{QStringLiteral("20885000000000000156_20270104_业务明细(汇总).csv"),
                           gbkBytes(QStringLiteral("#支付宝业务汇总查询\n门店编号,门店名称,交易订单总笔数\n,,1\n"))},
                          {QStringLiteral("20885000000000000156_20270104_业务明细.csv"), gbkBytes(alipayTradeBill())}});
    LocalFileSystem fs;
    const Result<Sheet> sheet = readStatementSheet(fs, path);
    ASSERT_TRUE(sheet.isOk()) << sheet.message().toStdString();
    // No mappings are passed: this layout is known by its own columns.
    const Result<Statement> s = readStatement(*sheet, kStatementToday, {});
    ASSERT_TRUE(s.isOk()) << s.message().toStdString();
    EXPECT_EQ(s->layout, StatementLayout::AlipayTrade);
    EXPECT_EQ(s->payments.size(), 1u);

    // Starts with the bytes that open a zip file, but no archive follows; it must be refused and
    // not read as CSV.
    ASSERT_TRUE(fs.writeAll(path, QByteArray("PK\x03\x04 not a zip")));
    EXPECT_EQ(readStatementSheet(fs, path).code(), StatusCode::RefusedInput);
}

TEST(StatementReader, ABankWorkbookIsReadThroughItsMapping)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("农行.xlsx"));
    // Makes a cell with its text inline, so the workbook needs no table of shared strings.
    const auto text = [](const char *ref, const char *t) {
        return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
    };
    // The amounts are number cells and the rest are text. As text, 093000 keeps its leading zero.
    const QByteArray rows = "<row r=\"1\">" + text("A1", "交易日期") + text("B1", "交易时间") + text("C1", "交易金额")
                            + text("D1", "对手信息") + text("E1", "日 志 号") + text("F1", "交易附言") + "</row>"
                            + "<row r=\"2\">" + text("A2", "20270104") + text("B2", "093000")
                            + "<c r=\"C2\"><v>180</v></c>" + text("D2", "王五") + text("E2", "L9")
                            + text("F2", "东庄一组7号") + "</row>"
                            + "<row r=\"3\">" + text("A3", "20270104") + text("B3", "100000")
                            + "<c r=\"C3\"><v>-10</v></c>" + text("D3", "短信服务费") + text("E3", "L10") + "</row>";
    test::writeZip(path, {{test::kSheetPart, test::sheetXml(rows)}});
    LocalFileSystem fs;
    const Result<Sheet> sheet = readStatementSheet(fs, path);
    ASSERT_TRUE(sheet.isOk()) << sheet.message().toStdString();
    // The mapping is guessed from the header row alone, which does not tell the bank's name; that
    // is set by hand below.
    BankMapping abc = guessBankMapping(sheet->row(0));
    abc.name = QStringLiteral("农业银行");
    // One signed column holds both directions here, where the CSV fixture has 收入 and 支出 apart.
    EXPECT_EQ(abc.amount, QStringLiteral("交易金额"));
    // The column's name is kept with its spaces, as the header has it.
    EXPECT_EQ(abc.reference, QStringLiteral("日 志 号"));
    const Result<Statement> s = readStatement(*sheet, kStatementToday, {abc});
    ASSERT_TRUE(s.isOk()) << s.message().toStdString();
    // The number cell 180 means 180 yuan, 18000 fen.
    expectPayments(*s, {{QStringLiteral("L9"), 18000, QStringLiteral("2027-01-04 09:30:00"), QStringLiteral("东庄一组7号")}});
    ASSERT_EQ(s->apart.size(), 1u);
    // With a single amount column the sign tells the direction: -10 is money going out and is set
    // apart, whereas a negative payment in the merchant bill is refused.
    EXPECT_EQ(s->apart[0].note, QStringLiteral("支出"));
}
