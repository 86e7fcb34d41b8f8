#include "ledgerbench.h"

#include "billing/householdfees.h"
#include "printing/notices.h"
#include "reports/classledger.h"
#include "reports/ledger.h"
#include "storage/datafiles.h"

#include <QDir>
#include <QTextEdit>

namespace vendrel::bench {

LedgerBench::LedgerBench(const OfficeGenerator &office, const QString &dir) : m_office(office), m_dir(dir)
{
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(files::kSubscribers);
    check(office.writeSubscribers(path));
    auto db = RecordDb::open(path, ShareMode::Exclusive);
    if (!db)
        fail(db.message());
    m_subscribers = std::move(*db);
}

std::vector<Measurement> LedgerBench::measurements()
{
    return {
        {"ledger", [this] { ledger({}); }, {}},
        {"village_total", [this] { ledger(m_office.villages().value(m_office.villages().size() / 2)); }, {}},
        {"notices_page", [this] { noticesPage(); }, {}},
    };
}

// Totals, the four lists and the text, as 打开总帐 and 本村合计 make them.
void LedgerBench::ledger(const QString &village)
{
    // With the lines by class the ledger window adds, from the same read.
    const Result<FeeBook> book = loadFeeBook(*m_subscribers, OfficeGenerator::kMonthlyFee);
    if (!book)
        fail(book.message());
    ClassTally classes(*book, m_office.now().date());
    const Result<LedgerTotals> totals = runLedger(*m_subscribers, village, m_dir, m_office.now(), &classes);
    if (!totals)
        fail(totals.message());
    if (ledgerText(*totals, !village.isEmpty()).isEmpty() || totals->subscribers == 0)
        fail(QStringLiteral("the ledger counted nobody"));
    if (classLinesText(classes.lines()).isEmpty() || classes.lines().size() < 3)
        fail(QStringLiteral("the ledger has too few class lines"));
}

// A page from the middle of the office, shown in a detail box.
void LedgerBench::noticesPage()
{
    const int middlePage = m_subscribers->recordCount() / 2 / kNoticeRecordsPerPage;
    // The qualified name is needed: inside the class, noticesPage alone finds the member, which
    // takes no arguments.
    const Result<NoticeText> notices = vendrel::noticesPage(*m_subscribers, middlePage, m_office.now().date());
    if (!notices)
        fail(notices.message());
    QTextEdit detail;
    detail.setPlainText(notices->text);
    // An empty document already has one block, so only a second one shows that text arrived.
    if (detail.document()->blockCount() < 2)
        fail(QStringLiteral("no notices on the page"));
}

} // namespace vendrel::bench
