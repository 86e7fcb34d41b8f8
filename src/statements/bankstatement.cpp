/*
 * Sorts the rows below a bank export's header into payments, rows set apart, summaries and
 * refusals, and hands them to the Reader. readBank finds its columns by the exact captions in the
 * mapping, then takes a row through date, clock, amount and reference before its words are looked
 * at. The note decides at the end: a row with an empty note is a payment. Rows without a reference
 * get one made from their cells, counted in a table that lives for one call.
 */
#include "statements/bankstatement.h"

#include <QCryptographicHash>
#include <QHash>

namespace vendrel::statementrows {

namespace {

// What sets a bank credit apart from a household's payment, by the words of its row.
QString bankRowApart(const QString &words)
{
    // A provider's settlement is the channel's takings, booked from its own bill.
    for (const char16_t *w : {u"财付通", u"支付宝", u"微信", u"结算", u"清算"})
        if (words.contains(QString::fromUtf16(w)))
            return QStringLiteral("结算款");
    // The settlement words are tried first, so a row with both 微信 and 冲正 becomes 结算款.
    if (words.contains(QStringLiteral("冲正")))
        return QStringLiteral("冲正");
    if (words.contains(QStringLiteral("结息")) || words.contains(QStringLiteral("利息")))
        return QStringLiteral("结息");
    return {};
}

// A reference for a bank row without one: its own cells, and how often the same cells came before.
QString madeReference(const QStringList &cells, QHash<QString, int> &seen)
{
    // The separator keeps the cells "1", "23" and "12", "3" from joining to the same key.
    const QString key = cells.join(u'\x1f');
    // The first such row hashes with 0, the next with 1, so two equal rows of one file get two
    // references, and reading the same file again makes the same ones.
    const int n = seen[key]++;
    const QByteArray hash = QCryptographicHash::hash((key + QString::number(n)).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("行") + QString::fromLatin1(hash.toHex().left(16));
}

} // namespace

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
        // A blank clock cell keeps the time that came with the date cell.
        if (time >= 0 && !row.at(time).isEmpty()) {
            const std::optional<QTime> clock = parseClock(row.at(time));
            if (!clock) {
                reader.refuse(row.line, QStringLiteral("时间“%1”不是时间").arg(row.at(time)));
                continue;
            }
            at.setTime(*clock);
        }
        const std::optional<QDateTime> checked = reader.checkedDay(row, at);
        // A credit column, where the export has one, goes before the amount column.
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
        // Zero or less is set apart whatever the words say, so a row reaching payment() has a
        // positive amount.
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

} // namespace vendrel::statementrows
