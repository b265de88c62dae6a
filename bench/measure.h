#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Timing and memory figures for the benchmarks.
namespace bench {

// Monotonic clock in milliseconds, with sub-millisecond resolution.
double NowMs();

// The median of the samples; 0 for none.
double Median(QList<double> samples);

// Wall time in milliseconds of running `program` (found through PATH) with `args`, its
// standard output going to /dev/null, from the start of the process to its end; negative
// when it cannot be started or does not exit with 0.
double RunQuietlyMs(const QString &program, const QStringList &args);

// The peak resident size of this process so far (VmHWM), in MiB.
double PeakResidentMb();

// A figure with two decimals, as the result lines show it.
QString Figure(double value);

} // namespace bench
