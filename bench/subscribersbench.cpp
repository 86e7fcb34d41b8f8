#include "subscribersbench.h"

#include "storage/datafiles.h"
#include "subscribers/addresssort.h"
#include "subscribers/maintenance.h"
#include "subscribers/search.h"

#include <QDir>

namespace vendrel::bench {

SubscribersBench::SubscribersBench(const OfficeGenerator &office, const QString &dir)
    : m_office(office),
      m_printer(Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a"))), m_clock, nullptr,
                QtPrinter::Destination::PdfFolder),
      m_services{m_clock, m_prompts, m_files, m_printer, Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a")))}
{
    QDir().mkpath(dir);
    check(office.writeOffice(dir));
    auto db = RecordDb::open(m_services.file(files::kSubscribers), ShareMode::Exclusive);
    if (!db)
        fail(db.message());
    m_subscribers = std::move(*db);
}

std::vector<Measurement> SubscribersBench::measurements()
{
    return {
        {"add_one", [this] { addOne(); }, {}},
        {"sort_address", [this] { sortByAddress(); }, {}},
        {"search", [this] { search(); }, {}},
    };
}

void SubscribersBench::addOne()
{
    SubscriberForm form;
    form.name = QStringLiteral("新用户");
    // The last registered village: the check reads and tries the whole registry.
    form.address = m_office.villages().last() + QStringLiteral("3组7号");
    form.phone = QStringLiteral("13800000000");
    form.userNumber = QStringLiteral("N000001");
    form.installDate = QStringLiteral("20090615");
    form.paidUntil = QStringLiteral("20090615");
    const EditResult result = addSubscriber(*m_subscribers, form, m_services.files, m_services.file(files::kVillages),
                                            {QStringLiteral("管理员"), m_services.clock.now()});
    if (result.outcome != EditOutcome::Written)
        fail(result.notice.text);
}

void SubscribersBench::sortByAddress()
{
    check(vendrel::sortByAddress(*m_subscribers, m_services.file(files::kSortScratch)));
}

void SubscribersBench::search()
{
    check(writeSearchList(*m_subscribers, m_services.file(files::kList), m_clock.now(),
                          {QStringLiteral("李"), {}, {}}));
}

} // namespace vendrel::bench
