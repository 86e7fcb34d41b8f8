/*
 * Builds a WeChat merchant bill in memory and times its import into a generated office. The
 * constructor makes the bill's text once; importStatement() then reads it, matches the payments to
 * households and posts them, and fails the benchmark if too few match. The generator is kept by
 * reference for its date, so it must outlive the bench.
 */
#include "statementbench.h"

#include "billing/householdfees.h"
#include "statements/statementimport.h"
#include "statements/statementreader.h"
#include "storage/datafiles.h"
#include "storage/layouts.h"
#include "storage/paymethods.h"

#include <QDir>

namespace vendrel::bench {

namespace {

constexpr int kRows = 10000;

// One payment row of the merchant bill: every cell after its backtick.
QString billRow(int n, const QDateTime &time, Money amount, const QString &attach)
{
    // The 27 cells follow the titles in the constructor one for one, so both must change together.
    // The row number makes the order numbers unique: row 7 ends in 00000000000007.
    QStringList cells{time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      QStringLiteral("wx2421b1c4370ec43b"), QStringLiteral("10000100"), QStringLiteral("0"), QString(),
                      QStringLiteral("42000000012009%1").arg(n, 14, 10, QLatin1Char('0')),
                      QStringLiteral("YX%1").arg(n), QStringLiteral("oUpF8u%1").arg(n), QStringLiteral("NATIVE"),
                      QStringLiteral("SUCCESS"), QStringLiteral("OTHERS"), QStringLiteral("CNY"), moneyText(amount),
                      QStringLiteral("0.00"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0.00"),
                      QStringLiteral("0.00"), QString(), QString(), QStringLiteral("有线电视收视费"), attach,
                      QStringLiteral("0.06000"), QStringLiteral("0.60%"), moneyText(amount), QStringLiteral("0.00"), QString()};
    for (QString &cell : cells)
        cell.prepend(u'`');
    return cells.join(u',') + QStringLiteral("\r\n");
}

QString fieldText(const FieldValues &values, int k)
{
    for (const auto &[field, value] : values)
        if (field == k)
            return value.toString();
    // An absent field gives an empty text, the same as a field that is there but empty.
    return {};
}

} // namespace

StatementBench::StatementBench(const OfficeGenerator &office, const QString &dir)
    : m_office(office), m_subscribers(writeAndOpenOffice(office, dir))
{

    // 70 % by user number, 20 % by name and address, 10 % for the operator to pair.
    QString bill = QStringLiteral(
        "交易时间,公众账号ID,商户号,特约商户号,设备号,微信订单号,商户订单号,用户标识,交易类型,交易状态,付款银行,货币种类,"
        "应结订单金额,代金券金额,微信退款单号,商户退款单号,退款金额,充值券退款金额,退款类型,退款状态,商品名称,商户数据包,"
        "手续费,费率,订单金额,申请退款金额,费率备注\r\n");
    // A month's bill: the office's ten thousand payments over the thirty days before now.
    const QDateTime start(office.now().date().addDays(-30), QTime(8, 0));
    for (int n = 0; n < kRows; ++n) {
        // Steps through the office instead of taking neighbours: with 10,000 households, rows 0, 1
        // and 2 fall on 0, 7919 and 5838. As 7919 is prime, no household repeats before all have
        // had a turn, unless their number is a multiple of it. The office must not be empty.
        const int i = int((qint64(n) * 7919) % office.subscribers());
        const FieldValues household = office.subscriber(i);
        QString attach;
        if (n % 10 < 7)
            attach = QStringLiteral("用户编号") + fieldText(household, sub::UserNumber);
        else if (n % 10 < 9)
            attach = fieldText(household, sub::Name) + u' ' + fieldText(household, sub::Address);
        else
            attach = QStringLiteral("交费");
        // Multiplying before dividing keeps the spacing of 259.2 seconds: row 1 comes 259 seconds
        // after the start, and row 9,999 at 07:55:40 on the office's date. The product passes 32
        // bits, hence qint64. The amounts run from one to twelve monthly fees.
        bill += billRow(n, start.addSecs(qint64(n) * 30 * 86400 / kRows), OfficeGenerator::kMonthlyFee * (1 + n % 12), attach);
    }
    bill += QStringLiteral("总交易单数,应结订单总金额,退款总金额,充值券退款总金额,手续费总金额,订单总金额,申请退款总金额\r\n`%1,`0,`0,`0,`0,`0,`0\r\n")
                .arg(kRows);
    m_bill = bill.toUtf8();
}

void StatementBench::importStatement()
{
    RecordDb &db = *m_subscribers;
    const QDate today = m_office.now().date();
    const Result<Sheet> sheet = readCsv(m_bill, TextEncoding::Detect);
    check(sheet.status());
    const Result<Statement> statement = readStatement(*sheet, today, {});
    check(statement.status());
    if (statement->payments.size() != size_t(kRows) || statement->isRefused())
        fail(QStringLiteral("statement_10k: the bill read as %1 payments").arg(statement->payments.size()));
    // The index, the fees and the booked references are all read before anything is posted, so the
    // plan rests on one state of the database.
    const Result<HouseholdIndex> households = HouseholdIndex::build(db);
    check(households.status());
    const Result<FeeBook> fees = loadFeeBook(db, OfficeGenerator::kMonthlyFee);
    check(fees.status());
    const Result<BookedReferences> booked = bookedReferences(db);
    check(booked.status());
    const StatementPlan plan = planStatement(*statement, *households, *fees, *booked, today);
    // Only the 7,000 rows with a user number are required to match; those with a name and address
    // may fall short.
    if (plan.count(ImportState::ToPost) < kRows * 7 / 10)
        fail(QStringLiteral("statement_10k: only %1 rows matched").arg(plan.count(ImportState::ToPost)));
    // This changes the database, and nothing here puts it back for a further run.
    const Result<PostedStatement> posted =
        postStatement(db, plan, *households, {QStringLiteral("管理员"), m_office.now()});
    check(posted.status());
}

std::vector<Measurement> StatementBench::measurements()
{
    return {{"statement_10k", [this] { importStatement(); }, {}}};
}

} // namespace vendrel::bench
