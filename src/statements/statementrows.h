#pragma once
// What the readers of every statement layout share: a row's cells by the
// header's captions, and the reader that checks a row's time, amount and
// reference and files it as a payment, a row set apart or a refused one.

#include "statements/bankmapping.h"
#include "statements/statement.h"
#include "subscribers/sheetfile.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <optional>

namespace vendrel::statementrows {

// A statement's date-time cell: the date with its time, and whether the seconds
// were there (a spreadsheet program that re-saved the file drops them).
struct CellTime {
    QDateTime time;
    bool seconds = false;
};

// 2027-01-04 08:12:33, 2027/1/4 8:12, 2027年1月4日, 20270104 123456 ...
std::optional<CellTime> parseCellTime(const QString &text);
// A time cell beside a date cell: 123456, 12:34:56 or 12:34.
std::optional<QTime> parseClock(const QString &text);
// 4.20000E+27: a reference a spreadsheet program turned into a number.
bool isRewrittenNumber(const QString &text);
// An amount cell without its blanks, 元 signs and quotes.
QString withoutMoneySigns(QString text);
// Two words of a row as one text; "/" (the WeChat export's empty) is none.
QString joined(const QString &a, const QString &b);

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
    std::optional<QDateTime> providerTime(const Row &row, int column);
    // time, unless it is after today (refused).
    std::optional<QDateTime> checkedDay(const Row &row, const QDateTime &time);
    // A signed amount of the row (blank: 0); refused with the reason when malformed.
    std::optional<Money> signedAmount(const Row &row, int column);
    // The amount of a payment row: not below 0.
    std::optional<Money> paymentAmount(const Row &row, int column);
    // The row's reference: there, not rewritten by a spreadsheet program, not longer than the books keep.
    std::optional<QString> reference(const Row &row, int column);
    // A payment of nothing (a voucher paid it all) moves no money: it is set apart.
    void payment(StatementRow row);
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

} // namespace vendrel::statementrows
