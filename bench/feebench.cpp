#include "feebench.h"

#include "billing/householdfees.h"
#include "storage/datafiles.h"

#include <QDir>

namespace vendrel::bench {

namespace {
constexpr int kBatchVillages = 40;
} // namespace

FeeBench::FeeBench(const OfficeGenerator &office, const QString &dir)
    : m_office(office), m_subscribers(writeAndOpenOffice(office, dir))
{
}

std::vector<Measurement> FeeBench::measurements()
{
    return {{"batch_class", [this] { batchClass(); }, {}}};
}

// The generated villages hold some 500 households each: the batch takes those of
// the first 40 (some 20,000), found in one read as the window finds one village's.
void FeeBench::batchClass()
{
    Result<std::vector<qint64>> households = householdsOfVillages(*m_subscribers, m_office.villages().mid(0, kBatchVillages));
    if (!households)
        fail(households.message());
    Result<FeeBook> book = loadFeeBook(*m_subscribers, OfficeGenerator::kMonthlyFee);
    if (!book)
        fail(book.message());
    const FeeClass *feeClass = book->feeClassNamed(QStringLiteral("商业"));
    if (!feeClass)
        fail(QStringLiteral("the office has no class 商业"));
    const BatchFee batch{feeClass->id, std::nullopt, m_office.now().date().addMonths(1)};
    if (previewBatch(*book, *households, batch, m_office.now().date()).households != int(households->size()))
        fail(QStringLiteral("the preview counted otherwise"));
    check(applyBatch(*m_subscribers, *book, *households, batch, {QStringLiteral("管理员"), m_office.now()}));
}

} // namespace vendrel::bench
