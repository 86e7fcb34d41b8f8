#pragma once
// One line of the benchmark: a piece of work done through the program's own
// code, and the same work done directly with the sqlite3 C API as a baseline.

#include "common/result.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vendrel::bench {

struct Measurement {
    const char *name;
    std::function<void()> ours;
    std::function<void()> baseline; // empty when the work has no direct counterpart
};

// Runs the measurements in order, each once, and prints for each
// `name ms baseline_ms ratio` ("-" where there is no baseline). With names given,
// only those run (to profile one line; a line may rely on the one before it).
void runMeasurements(const std::vector<Measurement> &measurements, const QStringList &only = {});

// The most memory the process has held so far.
double peakRssMb();

// A benchmark that cannot do its work stops with the reason.
[[noreturn]] void fail(const QString &what);
// Stops the benchmark when status is an error.
void check(const Status &status);

} // namespace vendrel::bench
