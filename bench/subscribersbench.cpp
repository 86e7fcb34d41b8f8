/*
 * Times three operations on one generated office. The constructor writes the office to dir and
 * opens it, and the timed functions all work on that one open database, so a subscriber added by
 * one measurement is there for the ones that follow. Each operation's result is checked, so a
 * refused or failed run is not counted as a fast one.
 */
#include "subscribersbench.h"

#include "storage/datafiles.h"
#include "storage/subscriberdb.h"
#include "subscribers/addresssort.h"
#include "subscribers/maintenance.h"
#include "subscribers/search.h"

#include <QDir>

namespace vendrel::bench {

// Members are initialized in the order the class declares them, so the clock, prompts, files and
// printer exist before m_services is built from them. Keep m_services declared after them.
SubscribersBench::SubscribersBench(const OfficeGenerator &office, const QString &dir)
    : m_office(office),
      m_printer(Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a"))), m_clock, nullptr,
                QtPrinter::Destination::PdfFolder),
      m_services{m_clock, m_prompts, m_files, m_printer, Locations(dir, QDir(dir).filePath(QStringLiteral("drive-a")))}
{
    QDir().mkpath(dir);
    check(office.writeOffice(dir));
    auto db = openSubscriberDatabase(m_files, m_services.file(files::kSubscribers), m_clock.now());
    if (!db)
        fail(db.message());
    m_open = std::make_unique<Office>(std::move(*db), RunSettings{});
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
    const EditResult result = addSubscriber(m_open->subscribers(), form, m_services.files, m_services.file(files::kVillages),
                                            {QStringLiteral("管理员"), m_services.clock.now()});
    // A refusal arrives as an outcome with a notice, so anything but Written has to be caught
    // here.
    if (result.outcome != EditOutcome::Written)
        fail(result.notice.text);
}

void SubscribersBench::sortByAddress()
{
    Status reopened;
    // The qualified name is needed because the member function of the same name hides the free
    // one. The sort reports through its return value and the reopening through reopened, so both
    // are checked.
    check(vendrel::sortByAddress(
        *m_open, m_services.file(files::kSortScratch), {QStringLiteral("管理员"), m_clock.now()},
        [this](const QString &mainPath) {
            return openSubscriberDatabase(m_files, mainPath, m_clock.now(), OpenCheck::Header);
        },
        reopened));
    check(reopened);
}

void SubscribersBench::search()
{
    check(writeSearchList(m_open->subscribers(), m_services.file(files::kList), m_clock.now(),
                          {QStringLiteral("李"), {}, {}}));
}

} // namespace vendrel::bench
