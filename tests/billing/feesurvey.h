#pragma once
// The money rules over every fee from 0.01 to 100.00 yuan as the settings store
// it (a single: 7.2 is 7.19999980926513671875) and 1 to 36 months: a rollover
// of that many months, then the cash list item for that many months, leaves
// arrears exactly 0 and moves paid-until by exactly those months; a batch
// receipt of the same arrears pays exactly those months; the stored arrears read
// back to the same fen. Shared by the test and the benchmark.

#include <QStringList>

namespace vendrel::test {

// One line per fee and month count that breaks a rule, none when all hold.
QStringList feeSurveyFaults();

} // namespace vendrel::test
