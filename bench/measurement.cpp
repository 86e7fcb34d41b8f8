/*
 * Times pieces of work, prints their lines and ends the process when something goes wrong.
 * runMeasurements() goes through its list in order; a measurement left out by the names is not run
 * at all, so it leaves no state behind for the next. check() turns an error Status into fail(),
 * which exits with code 1.
 */
#include "measurement.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace vendrel::bench {

namespace {

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

void runMeasurements(const std::vector<Measurement> &measurements, const QStringList &only)
{
    for (const Measurement &m : measurements) {
        if (!only.isEmpty() && !only.contains(QLatin1String(m.name)))
            continue;
        const double ours = timeMs(m.ours);
        if (m.baseline) {
            const double baseline = timeMs(m.baseline);
            // 30 ms against 20 ms prints 30 20 1.50; a zero baseline prints the ratio 0.00 rather
            // than dividing by zero.
            std::printf("%s %.0f %.0f %.2f\n", m.name, ours, baseline, baseline > 0 ? ours / baseline : 0.0);
        } else {
            std::printf("%s %.0f - -\n", m.name, ours);
        }
        std::fflush(stdout);
    }
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void fail(const QString &what)
{
    std::fprintf(stderr, "bench: %s\n", qPrintable(what));
    std::exit(1);
}

void check(const Status &status)
{
    if (!status)
        fail(status.message());
}

} // namespace vendrel::bench
