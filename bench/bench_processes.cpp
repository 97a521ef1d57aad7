/*
 * Starts and reaps the child processes of whole-program benchmarks and reads their output.
 * start_process forks and execs, sending stdout and stderr to /dev/null or one of them to a pipe.
 * start_ready_helper reads that pipe through LineReader and wait_for_line until a "ready" line
 * arrives. process_cpu_ms reads /proc so that wait_until_quiet can poll helpers until they idle,
 * and wait_process and stop_process reap a child through wait4, returning its CPU time and peak
 * RSS. All deadlines use monotonic_ms.
 */
#include "bench_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Seconds and nanoseconds are combined, so 5 s and 250,000,000 ns give 5250 ms.
double monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

pid_t start_process(const std::vector<std::string> &argv, int *output_fd, bool from_stderr) {
    int fds[2] = {-1, -1};
    // The pipe is made before the fork so that both processes inherit its two ends; a failed pipe
    // returns -1 and no process is started.
    if (output_fd != nullptr && pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a benchmark that dies leaves no helper behind
        // Both streams go to /dev/null first, and then the chosen one is replaced by the pipe's
        // write end; in the opposite order the chosen stream would end up in /dev/null.
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        if (output_fd != nullptr) {
            dup2(fds[1], from_stderr ? 2 : 1);
            close(fds[0]);
        }
        std::vector<char *> args;
        for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path; if exec fails the child exits
        // with 127.
        execv(args[0], args.data());
        _exit(127);
    }
    if (output_fd != nullptr) {
        // The parent closes the write end so that, once the child exits, reading the pipe reaches
        // end of file and LineReader::next returns false instead of waiting out its timeout.
        close(fds[1]);
        *output_fd = fds[0];
    }
    return child;
}

pid_t start_ready_helper(const std::vector<std::string> &argv) {
    int output = -1;
    pid_t helper = start_process(argv, &output);
    LineReader lines(output);
    if (!wait_for_line(lines, "ready", 60000)) {
        fprintf(stderr, "%s did not start\n", argv[0].c_str());
        stop_process(helper);
        helper = -1;
    }
    close(output);
    return helper;
}

std::vector<pid_t> start_ready_helpers(const std::vector<std::vector<std::string>> &argvs) {
    std::vector<pid_t> helpers;
    for (const std::vector<std::string> &argv : argvs) {
        const pid_t helper = start_ready_helper(argv);
        if (helper < 0) {
            // Helpers started earlier are stopped, so the caller gets either every helper or none.
            for (pid_t started : helpers) stop_process(started);
            return {};
        }
        helpers.push_back(helper);
    }
    return helpers;
}

bool LineReader::next(std::string *line, int timeout_ms) {
    // A single deadline covers every read made for this line; complete lines already buffered are
    // returned without reading. A trailing fragment with no newline is never returned.
    const double deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        const size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            *line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return true;
        }
        // The remaining time is truncated to whole milliseconds, so 0.7 ms left counts as 0 and
        // the call returns false.
        const int left = static_cast<int>(deadline - monotonic_ms());
        pollfd readable{fd_, POLLIN, 0};
        if (left <= 0 || poll(&readable, 1, left) <= 0) return false;
        char chunk[4096];
        const ssize_t count = read(fd_, chunk, sizeof chunk);
        // A count of 0 is end of file, since every writer has closed; a negative count is a read
        // error.
        if (count <= 0) return false;
        buffered_.append(chunk, count);
    }
}

bool wait_for_line(LineReader &reader, const std::string &prefix, int timeout_ms) {
    const double deadline = monotonic_ms() + timeout_ms;
    std::string line;
    // The deadline covers all the lines read, not each one; lines that do not start with the
    // prefix are discarded. rfind(prefix, 0) == 0 means the line starts with prefix.
    while (reader.next(&line, static_cast<int>(std::max(0.0, deadline - monotonic_ms()))))
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

double process_cpu_ms(pid_t pid) {
    FILE *file = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (file == nullptr) return 0;
    char text[1024] = {};
    const size_t length = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[length] = '\0';
    // Fields after the command name (which may hold spaces): utime and stime are the 12th and
    // 13th after the closing parenthesis.
    const char *rest = strrchr(text, ')');
    unsigned long utime = 0, stime = 0;
    // rest + 2 skips ") "; the eleven skipped fields run from state to cmajflt, so utime and stime
    // follow.
    if (rest == nullptr || sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0;
    // Clock ticks are converted to milliseconds: 250 ticks at 100 ticks a second give 2500 ms.
    return (utime + stime) * 1e3 / sysconf(_SC_CLK_TCK);
}

bool wait_until_quiet(const std::vector<pid_t> &pids, int timeout_ms) {
    auto total_cpu_ms = [&] {
        double total = 0;
        for (pid_t pid : pids) total += process_cpu_ms(pid);
        return total;
    };
    const double deadline = monotonic_ms() + timeout_ms;
    while (monotonic_ms() < deadline) {
        const double before = total_cpu_ms();
        sleep(1);
        // Under 50 ms of combined CPU over a one-second sleep is about 5 % of one core; the check
        // repeats every second until the deadline.
        if (total_cpu_ms() - before < 50) return true;
    }
    return false;
}

bool has_bench_probe(const std::string &monitor) {
    int output = -1;
    const pid_t pid = start_process({monitor}, &output, true);
    LineReader lines(output);
    const bool found = wait_for_line(lines, "bench-probe ready", 30000);
    stop_process(pid);
    close(output);
    if (!found) fprintf(stderr, "%s prints no probe lines: build it with -DVODAZADA_BENCH_PROBE=ON\n", monitor.c_str());
    return found;
}

ProcessUsage wait_process(pid_t pid) {
    rusage usage{};
    int status = 0;
    // wait4 blocks until the process ends and fills in its resource use.
    wait4(pid, &status, 0, &usage);
    ProcessUsage result;
    result.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    // On Linux ru_maxrss is already in kilobytes.
    result.peak_rss_kb = usage.ru_maxrss;
    return result;
}

ProcessUsage stop_process(pid_t pid) {
    if (pid <= 0) return {};  // never a process group or every process
    kill(pid, SIGKILL);
    return wait_process(pid);
}

double maximum(const std::vector<double> &figures) {
    // An empty list gives 0.
    return figures.empty() ? 0 : *std::max_element(figures.begin(), figures.end());
}
