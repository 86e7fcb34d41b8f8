/*
 * Works through the fees and month counts on records in memory, collecting a line for each
 * mismatch rather than stopping at the first. A first pass prepares each fee and its cash list
 * texts once. The main loops then charge a fresh record by rollover and pay the result in two
 * separate ways.
 */
#include "feesurvey.h"

#include "billing/payment.h"
#include "billing/rollover.h"
#include "billing/settlement.h"

#include <vector>

namespace vendrel::test {

QStringList feeSurveyFaults()
{
    constexpr int kMaxFen = 10000;
    const QDateTime paidUntil(QDate(2009, 1, 10), QTime(0, 0));
    const QString role = QStringLiteral("操作员1");

    QStringList faults;
    const auto fault = [&faults](int fen, int months, const char *what) {
        faults << QStringLiteral("fee %1 fen, %2 months: %3").arg(fen).arg(months).arg(QLatin1String(what));
    };
    // Indexed by fen, so entry 0 stays unused.
    std::vector<Money> fees(kMaxFen + 1);
    std::vector<QStringList> cashItems(kMaxFen + 1);
    for (int fen = 1; fen <= kMaxFen; ++fen) {
        fees[fen] = Money::fromStored(double(float(fen / 100.0)));
        // Month count 0 in a fault line marks a fee that failed before any months were charged.
        if (fees[fen] != Money::fromFen(fen))
            fault(fen, 0, "the stored fee reads back to another fen");
        cashItems[fen] = cashAmountTexts(fees[fen]);
    }
    // Month counts outermost, as a rollover run meets them: one date move for many households.
    for (int months = 1; months <= kCashAmountCount; ++months) {
        const QDateTime now = paidUntil.addMonths(months);
        for (int fen = 1; fen <= kMaxFen; ++fen) {
            const Money fee = fees[fen];
            SubscriberRecord record;
            record.name = QStringLiteral("张三");
            record.paidUntil = paidUntil;
            // One call charges the whole gap: 720 fen over 3 months must give 2160 fen.
            const SubscriberRecord charged = rolloverChange(record, false, fee, now).after;
            if (charged.arrears != fee * months)
                fault(fen, months, "the rollover charge is not fee × months");
            if (Money::fromStored(charged.arrears.stored()) != charged.arrears)
                fault(fen, months, "the stored arrears read back to another fen");
            // Paid-until is where it was: the rollover moves only 转.
            const Result<Posting> cash = cashPosting(charged, cashItems[fen][months - 1], fee, now, role);
            // The list counts from 0, so three months is item 2. A failed posting is caught first,
            // before its record is read.
            if (!cash || !cash->record.arrears.isZero() || cash->record.paidUntil != now)
                fault(fen, months, "the cash item does not pay the months charged");
            // Starts from the charged record again, not from the cash result, so both ways of
            // paying face the same arrears.
            const Posting settled = settlementPosting(charged, fee, now, role);
            if (!settled.record.arrears.isZero() || settled.record.paidUntil != now)
                fault(fen, months, "the batch receipt does not pay the months charged");
        }
    }
    return faults;
}

} // namespace vendrel::test
