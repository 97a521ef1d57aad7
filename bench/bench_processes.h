// Processes of the benchmarks that run whole programs: helpers started and stopped, lines read
// from their output, and their resource use as the kernel counts it.
#pragma once

#include "bench_setup.h"  // median, percentile

#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

struct ProcessUsage {
    double cpu_ms = 0;     // user + system time
    long peak_rss_kb = 0;  // largest resident set
};

// CLOCK_MONOTONIC in milliseconds: the clock of the monitor's probe lines too.
double monotonic_ms();

// Starts argv[0] with arguments. When output_fd is given, the child's stdout (or its stderr, when
// from_stderr) is readable there; the other stream goes to /dev/null. The child is killed when
// the thread that started it ends (the benchmark dies, say).
pid_t start_process(const std::vector<std::string> &argv, int *output_fd = nullptr, bool from_stderr = false);

// Starts a helper that prints "ready" on stdout once it is set up, and waits up to a minute for
// that line; -1 (the helper stopped) when it does not come.
pid_t start_ready_helper(const std::vector<std::string> &argv);

// Starts one ready helper for each argv; when one does not start, stops the others and returns
// none.
std::vector<pid_t> start_ready_helpers(const std::vector<std::vector<std::string>> &argvs);

// Runs work in a forked child; returns its pid. The child exits when work returns.
template <typename Work>
pid_t start_child(Work work) {
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    return child;
}

// The next line on fd, without its newline; false at end of file or after timeout_ms.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    bool next(std::string *line, int timeout_ms);

private:
    int fd_;
    std::string buffered_;
};

// Waits up to timeout_ms for a line starting with prefix.
bool wait_for_line(LineReader &reader, const std::string &prefix, int timeout_ms);

// CPU time so far of a running process, from /proc.
double process_cpu_ms(pid_t pid);

// Waits (up to timeout_ms) until the processes together use less than 5 % of a core over a
// second, so that a measurement does not start while helpers are still busy discovering each
// other. Returns whether they became quiet.
bool wait_until_quiet(const std::vector<pid_t> &pids, int timeout_ms);

// Whether the monitor executable prints the benchmark probe's lines (built with
// -DVODAZADA_BENCH_PROBE=ON); says so on stderr when it does not.
bool has_bench_probe(const std::string &monitor);

// Kills the process (SIGKILL) and reaps it: its resource use up to then. Nothing for pid <= 0.
ProcessUsage stop_process(pid_t pid);
// Reaps a process that ends by itself.
ProcessUsage wait_process(pid_t pid);

double maximum(const std::vector<double> &figures);
