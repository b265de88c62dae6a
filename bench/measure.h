#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Timing and memory figures for the benchmarks.
namespace bench {

// Monotonic clock in milliseconds, with sub-millisecond resolution.
double NowMs();

// The median of the samples; 0 for none.
double Median(QList<double> samples);

// CPU time (user and system) this process has used so far, in milliseconds. On a busy
// machine it moves less than the wall clock, so it shows where the work is.
double CpuMs();

// Wall and CPU time of one run, in milliseconds; negative when the run failed.
struct Timing {
    double wallMs = -1;
    double cpuMs = -1;
};

// Runs `program` (found through PATH) with `args`, its standard output going to /dev/null,
// and times it from the start of the process to its end. Failed when it cannot be started
// or does not exit with 0.
Timing RunQuietly(const QString &program, const QStringList &args);

// Medians of an interleaved comparison of our work against a reference command.
struct Comparison {
    double oursMs = 0;
    double oursCpuMs = 0;
    double theirsMs = 0;
    double theirsCpuMs = 0;
};

// Times `ours` (in this process) and `program` with `args` (as RunQuietly does) `runs` times
// each, alternating which goes first so that neither always runs right after the other.
Comparison Interleave(int runs, const std::function<void()> &ours, const QString &program, const QStringList &args);

// The peak resident size of this process so far (VmHWM), in MiB.
double PeakResidentMb();

// A figure with two decimals, as the result lines show it.
QString Figure(double value);

} // namespace bench
