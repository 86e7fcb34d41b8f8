/*
 * Parses and checks the cells that the statement layouts have in common, and files each row. The
 * free functions only parse and report nothing. The Reader's methods wrap them: on a bad cell they
 * add the row's line and the reason to the statement's refused list and return nothing. A layout's
 * function therefore just skips a row when a check returns nothing; refusing it again would list
 * it twice. Reader::payment comes last for a row, once its fields are checked.
 */
#include "statements/statementrows.h"

#include "statements/statementreader.h"
#include "storage/paymethods.h"

#include <QRegularExpression>

namespace vendrel::statementrows {

// Tries the form with separators first, then the one of bare digits, so "20270104 123456" is read
// by the second pattern.
std::optional<CellTime> parseCellTime(const QString &text)
{
    // Seconds are optional here but required in the bare-digit form: "2027/1/4 8:12" is accepted
    // with seconds reported as missing, "20270104 0812" is no time at all.
    static const QRegularExpression dashed(
        QStringLiteral(R"(^(\d{4})[-/.年](\d{1,2})[-/.月](\d{1,2})日?(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression digits(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})(?:\s*(\d{2}):?(\d{2}):?(\d{2}))?$)"));
    QRegularExpressionMatch m = dashed.match(text);
    if (!m.hasMatch())
        m = digits.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The patterns check only the shape, so month 13 or hour 25 gets this far and is caught by the
    // isValid tests below.
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const bool hasTime = m.hasCaptured(4);
    // An absent seconds group converts to 0, so 8:12 becomes 8:12:00.
    const QTime at = hasTime ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()) : QTime(0, 0);
    if (!day.isValid() || !at.isValid())
        return std::nullopt;
    // A date without any time counts as having its seconds, since none were dropped; providerTime
    // thus accepts it as midnight.
    return CellTime{QDateTime(day, at), !hasTime || m.hasCaptured(6)};
}

// The colons are optional and the hour may have one digit. "93015" cannot be split as 93, 01 and a
// lone 5, so the pattern falls back to 9, 30, 15 and gives 09:30:15.
std::optional<QTime> parseClock(const QString &text)
{
    static const QRegularExpression clock(QStringLiteral(R"(^(\d{1,2}):?(\d{2})(?::?(\d{2}))?$)"));
    const QRegularExpressionMatch m = clock.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime at(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return at.isValid() ? std::optional<QTime>(at) : std::nullopt;
}

// Exactly one digit may stand before the point or the E, as spreadsheets write it: "12E5" is left
// alone, but "1E5" is taken as rewritten.
bool isRewrittenNumber(const QString &text)
{
    static const QRegularExpression scientific(QStringLiteral(R"(^[+-]?\d(\.\d+)?[eE][+-]?\d+$)"));
    return scientific.match(text).hasMatch();
}

// The yuan signs go wherever they stand, 元 only at the end. The final trim removes the blank that
// "12.50 元" leaves behind.
QString withoutMoneySigns(QString text)
{
    text = cleanCell(text);
    text.remove(u'¥');
    text.remove(u'￥');
    if (text.endsWith(u'元'))
        text.chop(1);
    return text.trimmed();
}

// When both are "/" or empty the result is empty, so the placeholder never reaches the screen or
// the books.
QString joined(const QString &a, const QString &b)
{
    if (a.isEmpty() || a == u'/')
        return b == u'/' ? QString() : b;
    if (b.isEmpty() || b == u'/')
        return a;
    return a + u' ' + b;
}

// Stops at the first failed check, so a row gets at most one refusal from here.
std::optional<QDateTime> Reader::providerTime(const Row &row, int column)
{
    const QString text = row.at(column);
    const std::optional<CellTime> t = parseCellTime(text);
    if (!t) {
        refuse(row.line, QStringLiteral("交易时间“%1”不是日期").arg(text));
        return std::nullopt;
    }
    if (!t->seconds) {
        refuse(row.line, QStringLiteral("交易时间“%1”少了秒：文件像是被电子表格程序改存过，请用原始下载的文件").arg(text));
        return std::nullopt;
    }
    return checkedDay(row, t->time);
}

// Compares days and not times, so a payment stamped later today than the present moment passes.
std::optional<QDateTime> Reader::checkedDay(const Row &row, const QDateTime &time)
{
    if (time.date() > m_today) {
        refuse(row.line, QStringLiteral("交易日期%1晚于今天").arg(time.date().toString(QStringLiteral("yyyy-MM-dd"))));
        return std::nullopt;
    }
    return time;
}

std::optional<Money> Reader::signedAmount(const Row &row, int column)
{
    const QString text = withoutMoneySigns(row.at(column));
    if (text.isEmpty())
        return Money();
    const std::optional<qint64> fen = statementFen(text);
    if (!fen) {
        // Serves only to choose the wording: "12.345" is told it has too many decimals, "12a" that
        // it is no amount.
        static const QRegularExpression tooPrecise(QStringLiteral(R"(^[+-]?[\d,]*\.\d{3,}$)"));
        refuse(row.line, tooPrecise.match(text).hasMatch() ? QStringLiteral("金额“%1”多于两位小数").arg(text)
                                                           : QStringLiteral("金额“%1”不是金额").arg(text));
        return std::nullopt;
    }
    const Money amount = Money::fromFen(*fen);
    // Well-formed text can still exceed what a payment record holds, so the range is tested apart
    // from the format.
    if (!amount.isStorable()) {
        refuse(row.line, QStringLiteral("金额“%1”超出了一笔缴费能记的%2元")
                             .arg(text, moneyText(Money::fromFen(Money::kMaxStorableFen))));
        return std::nullopt;
    }
    return amount;
}

// An empty result from signedAmount has been refused there already and is passed on without a
// second entry. Zero is let through, because payment() deals with it.
std::optional<Money> Reader::paymentAmount(const Row &row, int column)
{
    const std::optional<Money> amount = signedAmount(row, column);
    if (amount && *amount < Money()) {
        refuse(row.line, QStringLiteral("收款金额“%1”是负数").arg(row.at(column)));
        return std::nullopt;
    }
    return amount;
}

std::optional<QString> Reader::reference(const Row &row, int column)
{
    const QString text = row.at(column);
    if (text.isEmpty()) {
        refuse(row.line, QStringLiteral("没有交易单号"));
        return std::nullopt;
    }
    // The rewriting has lost digits, so the reference could no longer be compared with those in
    // the books.
    if (isRewrittenNumber(text)) {
        refuse(row.line, QStringLiteral("交易单号“%1”已被电子表格程序改写成科学计数，无法核对是否入过账；请用原始下载的文件")
                             .arg(text));
        return std::nullopt;
    }
    // Refused and not shortened: two long references with the same beginning would become equal
    // once cut.
    if (text.size() > kMaxReferenceLength) {
        refuse(row.line, QStringLiteral("交易单号“%1”超过%2个字符").arg(text).arg(kMaxReferenceLength));
        return std::nullopt;
    }
    return text;
}

// Tests for zero only; a negative amount must have been stopped earlier by paymentAmount.
void Reader::payment(StatementRow row)
{
    if (row.amount.isZero()) {
        row.note = QStringLiteral("金额为0");
        apart(std::move(row));
    } else {
        m_statement.payments.push_back(std::move(row));
    }
}

} // namespace vendrel::statementrows
