/*
 * Works out the next receipt number from the journal and the counter file. next reserves nothing,
 * so issued is to be called once the number is in the journal. The file is read on first use and
 * remembered from then on.
 */
#include "billing/receiptnumbers.h"

#include "platform/filesystem.h"
#include "storage/journal.h"

#include <algorithm>

namespace vendrel {

ReceiptNumbers::ReceiptNumbers(FileSystem &files, QString counterPath) : m_files(files), m_path(std::move(counterPath))
{
}

// A counter file that is missing or unreadable counts as 0: the journal still knows.
qint64 ReceiptNumbers::officeLast()
{
    if (m_last < 0) {
        bool read = false;
        const QByteArray text = m_files.exists(m_path) ? m_files.readAll(m_path, &read).trimmed() : QByteArray();
        bool number = false;
        const qint64 value = text.toLongLong(&number);
        m_last = read && number && value > 0 ? value : 0;
    }
    return m_last;
}

Result<qint64> ReceiptNumbers::next(const RecordDb &db)
{
    const Result<qint64> journal = lastJournalReceipt(db);
    if (!journal)
        return journal.status();
    // With 41 last in an older journal and 57 in the counter, the next number is 58.
    return std::max(*journal, officeLast()) + 1;
}

bool ReceiptNumbers::issued(qint64 number)
{
    // A number at or below the counter is not written, so the counter never moves backwards.
    if (number <= officeLast())
        return true;
    m_last = number;
    return m_files.writeAll(m_path, QByteArray::number(number) + '\n');
}

} // namespace vendrel
