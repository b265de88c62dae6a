/*
 * Measures wall time, CPU time and peak memory, and compares work done in this process with a
 * command run as a child. Interleave drives a comparison: it puts clock readings around our
 * callable, hands the command to RunQuietly, and reduces each list of samples to its median. Our
 * CPU time comes from getrusage and the child's from wait4; the same helper adds up user and
 * system time for both, so the figures can be compared.
 */
#include "measure.h"
#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

extern char **environ;

namespace bench {

double NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Median(QList<double> samples) {
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const qsizetype mid = samples.size() / 2;
    // An even count averages the two middle samples: 1, 2, 4, 9 gives mid 2 and (2 + 4) / 2 = 3.
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

namespace {
double cpuMs(const struct rusage &usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
} // namespace

double CpuMs() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return cpuMs(usage);
}

Timing RunQuietly(const QString &program, const QStringList &args) {
    QList<QByteArray> texts{QFile::encodeName(program)};
    for (const QString &arg : args)
        texts << arg.toUtf8();
    std::vector<char *> argv;
    // The pointers lead into the buffers of texts, so texts must stay alive and unchanged until
    // the process has been spawned.
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const double start = NowMs();
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return {};
    int status = 0;
    struct rusage usage;
    // wait4 gives the usage of this one child; RUSAGE_CHILDREN would add up all children waited
    // for so far.
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    const double elapsed = NowMs() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {elapsed, cpuMs(usage)};
}

double PeakResidentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0; // kB
    }
    return 0;
}

QString Figure(double value) { return QString::number(value, 'f', 2); }

Comparison Interleave(int runs, const std::function<void()> &ours, const QString &program, const QStringList &args) {
    QList<double> oursMs, oursCpu, theirsMs, theirsCpu;
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            // Run 0 starts with ours, run 1 with the command, run 2 with ours again.
            if ((run + turn) % 2 == 0) {
                const double start = NowMs();
                const double startCpu = CpuMs();
                ours();
                oursMs << NowMs() - start;
                oursCpu << CpuMs() - startCpu;
            } else {
                const Timing theirs = RunQuietly(program, args);
                theirsMs << theirs.wallMs;
                theirsCpu << theirs.cpuMs;
            }
        }
    }
    return {Median(oursMs), Median(oursCpu), Median(theirsMs), Median(theirsCpu)};
}

} // namespace bench
