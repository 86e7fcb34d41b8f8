/*
 * Stores unmatched payments in a CSV file and reads them back as a statement. keepRows and
 * forgetBookedRows both load the whole file, change the list and write it out through keptRowsCsv,
 * so the header, column order and time format there must agree with what loadKeptRows accepts.
 * Method and reference together identify a row. A file that can't be read or parsed stops both
 * before anything is written.
 */
#include "statements/keptrows.h"

#include "common/gbk.h"
#include "statements/statementreader.h"
#include "subscribers/sheetfile.h"

#include <QSet>

namespace vendrel {

namespace {

const QStringList kHeader{QStringLiteral("方式"),     QStringLiteral("行号"),   QStringLiteral("交易时间"),
                          QStringLiteral("金额"),     QStringLiteral("交易单号"), QStringLiteral("付款方"),
                          QStringLiteral("附言")};
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString key(const KeptRow &r) { return r.method + u'\x1f' + r.row.reference; }

Status writeRows(FileSystem &fs, const QString &path, const std::vector<KeptRow> &rows)
{
    if (!fs.writeAll(path, keptRowsCsv(rows)))
        return Status::error(StatusCode::Io, QStringLiteral("无法写入 %1").arg(path));
    return {};
}

// line counts from 0 with the header as 0, so the message adds 1.
Status damaged(const QString &path, qsizetype line)
{
    return Status::error(StatusCode::Damaged,
                         QStringLiteral("%1 第%2行不是留存的对账单行，请检查这个文件").arg(path).arg(line + 1));
}

} // namespace

QByteArray keptRowsCsv(const std::vector<KeptRow> &rows)
{
    QString text = kHeader.join(u',') + QStringLiteral("\r\n");
    for (const KeptRow &r : rows) {
        QStringList cells{r.method,     QString::number(r.row.line), r.row.time.toString(kTimeFormat),
                          moneyText(r.row.amount), r.row.reference, r.row.payer, r.row.remark};
        for (QString &c : cells)
            c = csvField(c);
        text += cells.join(u',') + QStringLiteral("\r\n");
    }
    // GBK lacks characters such as emoji, so a payer's nickname may come back changed.
    return gbk::encodeLossy(text);
}

Result<std::vector<KeptRow>> loadKeptRows(const FileSystem &fs, const QString &path)
{
    std::vector<KeptRow> rows;
    // A missing file counts as an empty list, so the first keepRows can create it.
    if (!fs.exists(path))
        return rows;
    bool ok = false;
    const QByteArray bytes = fs.readAll(path, &ok);
    if (!ok)
        return Status::error(StatusCode::Io, QStringLiteral("无法读取 %1").arg(path));
    const Result<Sheet> sheet = readCsv(bytes, TextEncoding::Gbk);
    if (!sheet)
        return Status::error(StatusCode::Damaged, path + QStringLiteral("：") + sheet.message());
    if (sheet->isEmpty() || sheet->row(0) != kHeader)
        return damaged(path, 0);
    for (qsizetype r = 1; r < sheet->rowCount(); ++r) {
        const QStringList cells = sheet->row(r);
        // A blank line may come as no cells or as one empty cell.
        if (cells.isEmpty() || (cells.size() == 1 && cells[0].isEmpty()))
            continue;
        const QDateTime time = QDateTime::fromString(cells.value(2), kTimeFormat);
        const std::optional<qint64> fen = statementFen(cells.value(3));
        // The size is tested before cells[4] is touched: value() above gives an empty string for a
        // missing cell, but the index needs the cell to be there.
        if (cells.size() != kHeader.size() || !time.isValid() || !fen || *fen <= 0 || cells[4].isEmpty())
            return damaged(path, r);
        // The file has no column for the note, so it comes back empty.
        rows.push_back({cells[0], {cells[1].toInt(), time, Money::fromFen(*fen), cells[4], cells[5], cells[6], {}}});
    }
    return rows;
}

Status keepRows(FileSystem &fs, const QString &path, const std::vector<KeptRow> &rows)
{
    Result<std::vector<KeptRow>> kept = loadKeptRows(fs, path);
    if (!kept)
        return kept.status();
    QSet<QString> there;
    for (const KeptRow &r : *kept)
        there.insert(key(r));
    // The set grows as rows are added, so a payment given twice in rows is kept once as well.
    for (const KeptRow &r : rows)
        if (!there.contains(key(r))) {
            there.insert(key(r));
            kept->push_back(r);
        }
    return writeRows(fs, path, *kept);
}

Status forgetBookedRows(FileSystem &fs, const QString &path, const std::set<std::pair<QString, QString>> &booked)
{
    Result<std::vector<KeptRow>> kept = loadKeptRows(fs, path);
    if (!kept)
        return kept.status();
    const auto before = kept->size();
    std::erase_if(*kept, [&](const KeptRow &r) { return booked.contains({r.method, r.row.reference}); });
    // When no row was dropped the file is left untouched, and a missing one isn't created.
    return kept->size() == before ? Status() : writeRows(fs, path, *kept);
}

Statement keptStatement(const std::vector<KeptRow> &rows, const QString &method)
{
    // The Kept layout makes planStatement leave the day totals alone.
    Statement s{.layout = StatementLayout::Kept, .method = method, .layoutName = QStringLiteral("留存的未匹配行")};
    for (const KeptRow &r : rows)
        if (r.method == method)
            s.payments.push_back(r.row);
    return s;
}

} // namespace vendrel
