#pragma once
// fee_survey: the money rules over every fee from 0.01 to 100 yuan and 1 to 36
// months, as the test runs them, timed; no database.

#include "measurement.h"

namespace vendrel::bench {

std::vector<Measurement> feeSurveyMeasurements();

} // namespace vendrel::bench
