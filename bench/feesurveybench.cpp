/*
 * Wraps the fee survey as one measurement without a baseline: an empty fault list passes,
 * otherwise the first fault stops the benchmark.
 */
#include "feesurveybench.h"

#include "billing/feesurvey.h"

namespace vendrel::bench {

std::vector<Measurement> feeSurveyMeasurements()
{
    return {{"fee_survey",
             [] {
                 const QStringList faults = test::feeSurveyFaults();
                 if (!faults.isEmpty())
                     fail(faults.first());
             },
             {}}};
}

} // namespace vendrel::bench
