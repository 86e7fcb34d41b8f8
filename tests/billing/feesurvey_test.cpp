/*
 * Fails if the survey reports anything, printing the number of faults and the first one.
 */
#include "feesurvey.h"

#include <gtest/gtest.h>

namespace vendrel::test {
namespace {

TEST(FeeSurvey, EveryFeeToOneHundredYuanPaysExactlyTheMonthsCharged)
{
    const QStringList faults = feeSurveyFaults();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults, the first: " << faults.value(0).toStdString();
}

} // namespace
} // namespace vendrel::test
