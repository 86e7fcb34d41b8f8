/*
 * Builds the subscriber lists in two stages: a scan of a single field picks the record positions,
 * then the database copies those records to the list file, sorted by a field or in file order.
 * Each kind of list differs in the field tested, the test, the order and the fields kept. A failed
 * scan is passed on in place of the positions, so nothing is written then. The year prompt and the
 * payment log text for the current subscriber are here as well.
 */
#include "reports/lists.h"

#include "common/textconv.h"
#include "storage/layouts.h"
#include "storage/subscriber.h"

#include <cmath>
#include <limits>

namespace vendrel {

QStringList listFields(ListKind kind)
{
    switch (kind) {
    case ListKind::PaidToday:
    case ListKind::PaidThisMonth:
    case ListKind::PaidThisYear:
        return subscriberFieldNames({sub::UserNumber, sub::Name, sub::Phone, sub::Arrears, sub::InstallFee,
                                     sub::PaidUntil, sub::Handler});
    case ListKind::PaidUntilYear:
        return subscriberFieldNames({sub::UserNumber, sub::Name, sub::Arrears, sub::PaidUntil, sub::Address,
                                     sub::Phone, sub::InstallDate, sub::InstallFee});
    case ListKind::Subscribers:
        return subscriberListFields();
    }
    return {};
}

namespace {

// The positions of the records whose one field, read by a projected scan, passes test.
template <typename Test>
Result<std::vector<int>> chosenBy(const RecordDb &subscribers, int k, const Test &test)
{
    std::vector<int> positions;
    // Only field k is fetched, so within a test it is at place 0 of the row, whatever its number
    // in the record.
    const Status read = subscribers.scan({k}, [&](const RecordDb::ScanRow &row) {
        if (test(row))
            positions.push_back(row.recNo());
        return true;
    });
    if (!read)
        return read;
    return positions;
}

} // namespace

Status buildList(RecordDb &subscribers, ListKind kind, const QString &listPath, const QDateTime &now, int year)
{
    const QDate today = now.date();
    const QStringList fields = listFields(kind);
    // Both helpers take the scan's result whole and hand back its status if it failed, so the
    // cases below need no error handling of their own.
    const auto sorted = [&](int key, const Result<std::vector<int>> &positions) {
        return positions ? subscribers.sortPositionsTo(listPath, now, subscriberFieldName(key), false, *positions, fields)
                         : positions.status();
    };
    const auto inFileOrder = [&](const Result<std::vector<int>> &positions) {
        return positions ? subscribers.copyPositionsTo(listPath, now, *positions, fields) : positions.status();
    };
    // 交费日期 holds the latest payment only; a never-set one (year 100) never matches.
    switch (kind) {
    case ListKind::PaidToday:
        return sorted(sub::Handler, chosenBy(subscribers, sub::PaymentDate, [today](const RecordDb::ScanRow &row) {
                          return row.date(0).date() == today;
                      }));
    case ListKind::PaidThisMonth:
        return sorted(sub::Handler, chosenBy(subscribers, sub::PaymentDate, [today](const RecordDb::ScanRow &row) {
                          const QDate paid = row.date(0).date();
                          // The year is compared too; otherwise a payment of March 2008 would show
                          // up in March 2009.
                          return paid.year() == today.year() && paid.month() == today.month();
                      }));
    case ListKind::PaidThisYear:
        return inFileOrder(chosenBy(subscribers, sub::YearTotal, [](const RecordDb::ScanRow &row) {
            // A yearly total of 0.50 yuan is left out, and so is a negative one.
            return Money::fromStored(row.number(0)) >= Money::fromYuan(1);
        }));
    case ListKind::PaidUntilYear:
        return sorted(sub::PaidUntil, chosenBy(subscribers, sub::PaidUntil, [year](const RecordDb::ScanRow &row) {
                          const QDate paidUntil = row.date(0).date();
                          // An invalid QDate reports year 0, the same value an unreadable entry
                          // gives; without the validity test such an entry would list every
                          // subscriber with an invalid date.
                          return paidUntil.isValid() && paidUntil.year() == year;
                      }));
    case ListKind::Subscribers:
        return inFileOrder(
            chosenBy(subscribers, sub::Name, [](const RecordDb::ScanRow &row) { return !row.gbkText(0).isEmpty(); }));
    }
    // Reached only with a value that is none of the enumerators.
    return Status::error(StatusCode::Failed, QStringLiteral("未知的清单"));
}

int paidUntilYear(const QString &entry)
{
    const std::optional<double> number = parseNumber(entry);
    // The range is tested before the conversion, since turning a double too large for int into one
    // is undefined. An entry of 2009.7 gives 2009.
    if (!number || std::abs(*number) > std::numeric_limits<int>::max())
        return 0;
    return int(std::trunc(*number));
}

std::optional<int> askPaidUntilYear(Prompts &prompts)
{
    const InputAnswer answer = prompts.input(kPaidUntilPrompt, kPaidUntilTitle);
    // Cancelling is kept apart from a useless entry, which still counts as an answer and gives
    // year 0.
    if (!answer.confirmed)
        return std::nullopt;
    return paidUntilYear(answer.text);
}

Result<QString> paymentLogText(const RecordDb &subscribers)
{
    // The text has to be read before the status is asked for, as the status tells how that read
    // went.
    const QString log = subscribers.text(sub::PaymentLog);
    // A log that cannot be read is not "no payments".
    if (const Status &read = subscribers.readStatus(); !read)
        return read;
    return log.isEmpty() ? kNoPaymentsText : log;
}

} // namespace vendrel
