#pragma once
// The general ledger: the office's totals (arrears, installation fees, fees
// collected this year, suspended households), for the whole office or one village,
// with the four detail lists qd1.kvf .. qd4.kvf behind the 明细 buttons.

#include "common/money.h"
#include "common/result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vendrel {

class ClassTally;
class RecordDb;

struct LedgerTotals {
    Money arrears; // every considered subscriber, whatever the sign
    int subscribers = 0;
    Money installation; // installation fees above 0
    int installationCount = 0;
    Money collected; // yearly totals that are set, negative ones too
    int collectedCount = 0;
    int suspended = 0; // 备注 holds 报停

    bool operator==(const LedgerTotals &) const = default;
};

// The detail lists, n = 1..4: arrears owed, installation fees, collected this year
// (positive totals only), suspended.
constexpr int kLedgerListCount = 4;
// The stored names of the fields list n keeps, in their order.
QStringList ledgerListFields(int n);

// The text for the detail box; village picks the wording for one village.
QString ledgerText(const LedgerTotals &totals, bool village);

// Totals the subscribers of village (the whole office when empty: every record
// after the system record; else those whose address holds the name) and writes the
// four lists into programDir, replacing earlier ones. Totals and lists come from
// one read of the database, so they agree. The cursor is back where it was; nothing
// is written to the subscriber database.
// With classes, every household counted is added to it too, from the same read.
Result<LedgerTotals> runLedger(RecordDb &subscribers, const QString &village, const QString &programDir,
                               const QDateTime &now, ClassTally *classes = nullptr);

} // namespace vendrel
