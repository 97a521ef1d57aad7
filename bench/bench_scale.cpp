// The whole program at scale: 20 helper processes on loopback, each one participant in a
// partition of its own with 50, 200 or 500 writers and readers (1,000, 4,000 and 10,000
// endpoints), watched by the real vodazada_monitor executable with its window, beside a bare
// Cyclone DDS reader of DCPSPublication and DCPSSubscription, and the monitor again recording
// (--record) what it takes. Per size, three rounds (VODAZADA_BENCH_ROUNDS), the three interleaved
// (which starts first alternates), each in a fresh process. Prints per run:
//   monitor: time from its start until the first draw of the entity tree whose store holds every
//            endpoint row, CPU time and peak RSS up to then, the longest main-loop stall (how
//            late a 100 ms timeout ran), then the longest stall in the second after that draw,
//            while the window analyses the topics' matches (which it does only once rows are in);
//   bare:    time from its start until it has seen every endpoint, its CPU time and peak RSS.
// Given a second monitor executable (an earlier build, to compare with), it runs beside the first
// in every round, and the memory each takes per endpoint is printed at the end: the growth of
// its median peak RSS from the smallest size to the largest, divided by the endpoints added.
// The monitors must be built with -DVODAZADA_BENCH_PROBE=ON (the probe prints the draws and the
// stalls). Run under a display: xvfb-run -a bench_scale [monitor executable [earlier monitor]]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bare_discovery.h"
#include "bench_processes.h"
#include "bench_setup.h"

namespace {

const int PROCESSES = 20;
const int ENDPOINTS_PER_PROCESS[] = {50, 200, 500};
const int DEFAULT_ROUNDS = 3;
const int TIMEOUT_MS = 120000;
// How long the stall watch goes on after every row is painted.
const double AFTER_PAINTED_MS = 1000;

struct Run {
    double ms = -1;  // -1: did not finish
    ProcessUsage usage;
    double longest_stall_ms = 0;
    double stall_after_painted_ms = 0;  // in the AFTER_PAINTED_MS after the draw
};

// The main loop's lateness from a probe tick line, if it is one.
bool tick_lateness(const std::string &line, double *late) {
    double at = 0;
    return sscanf(line.c_str(), "bench-probe tick %lf late %lf", &at, late) == 2;
}

// With a recording file, the monitor records into it (removed afterwards).
Run run_monitor(const std::string &executable, size_t endpoints, const std::string &recording = "") {
    Run run;
    const double start = monotonic_ms();
    int output = -1;
    std::vector<std::string> argv{executable};
    if (!recording.empty()) argv.push_back("--record=" + recording);
    const pid_t monitor = start_process(argv, &output, true);
    LineReader lines(output);
    std::string line;
    double at = 0, late = 0;
    int count = 0;
    while (lines.next(&line, TIMEOUT_MS)) {
        if (tick_lateness(line, &late) && late > run.longest_stall_ms) run.longest_stall_ms = late;
        if (sscanf(line.c_str(), "bench-probe draw %lf endpoints %d", &at, &count) == 2 &&
            count >= static_cast<int>(endpoints)) {
            run.ms = at - start;
            break;
        }
    }
    const double watch_end = monotonic_ms() + AFTER_PAINTED_MS;
    while (run.ms >= 0 && monotonic_ms() < watch_end && lines.next(&line, static_cast<int>(watch_end - monotonic_ms())))
        if (tick_lateness(line, &late) && late > run.stall_after_painted_ms) run.stall_after_painted_ms = late;
    run.usage = stop_process(monitor);
    close(output);
    if (!recording.empty()) remove_recording(recording);
    return run;
}

Run run_bare(int domain, size_t endpoints) {
    int fds[2];
    Run run;
    if (pipe(fds) != 0) return run;
    const pid_t child = start_child([&] {
        const double ms = bare_discovery_ms(domain, endpoints);
        (void)!write(fds[1], &ms, sizeof ms);
    });
    close(fds[1]);
    (void)!read(fds[0], &run.ms, sizeof run.ms);
    close(fds[0]);
    run.usage = wait_process(child);
    return run;
}

// Every helper, or none when one does not start.
std::vector<pid_t> start_helpers(int domain, int endpoints_each) {
    std::vector<std::vector<std::string>> argvs;
    for (int i = 0; i < PROCESSES; ++i)
        argvs.push_back({MANY_ENDPOINTS_EXE, std::to_string(domain), std::to_string(endpoints_each),
                         "bench_scale_" + std::to_string(i)});
    return start_ready_helpers(argvs);
}

void print_run(const char *who, const Run &run) {
    printf("  %-8s %9.1f ms  cpu %8.1f ms  peak rss %7.1f MiB", who, run.ms, run.usage.cpu_ms,
           run.usage.peak_rss_kb / 1024.0);
}

// The median peak RSS of each monitor at one size, in MiB.
struct SizeMemory {
    size_t endpoints = 0;
    double monitor_rss = 0, earlier_rss = 0;
};

// False when the helpers do not start.
bool measure_size(const std::string &monitor, const std::string &earlier, int domain, int endpoints_each,
                  const std::string &dir, SizeMemory *memory) {
    const size_t endpoints = static_cast<size_t>(PROCESSES) * endpoints_each;
    printf("%zu endpoints (%d processes x %d):\n", endpoints, PROCESSES, endpoints_each);
    std::vector<pid_t> helpers = start_helpers(domain, endpoints_each);
    if (helpers.empty()) return false;
    if (!wait_until_quiet(helpers, 120000)) printf(" (the helpers were still busy after 120 s)\n");
    std::vector<double> bare_ms, monitor_ms, bare_cpu, monitor_cpu, bare_rss, monitor_rss, stalls, stalls_after,
        recording_cpu, earlier_ms, earlier_rss;
    const int rounds = bench_rounds(DEFAULT_ROUNDS);
    const std::string recording = dir + "/recording.db";
    for (int round = 0; round < rounds; ++round) {
        Run bare, watched, recorded, before;
        if (round % 2 == 0) {
            bare = run_bare(domain, endpoints);
            if (!earlier.empty()) before = run_monitor(earlier, endpoints);
            watched = run_monitor(monitor, endpoints);
            recorded = run_monitor(monitor, endpoints, recording);
        } else {
            recorded = run_monitor(monitor, endpoints, recording);
            watched = run_monitor(monitor, endpoints);
            if (!earlier.empty()) before = run_monitor(earlier, endpoints);
            bare = run_bare(domain, endpoints);
        }
        printf(" round %d (%s first)\n", round + 1, round % 2 == 0 ? "bare" : "monitor");
        print_run("bare", bare);
        printf("\n");
        print_run("monitor", watched);
        printf("  longest stall %6.1f ms, %6.1f ms after  ratio %.2f\n", watched.longest_stall_ms,
               watched.stall_after_painted_ms, watched.ms / bare.ms);
        if (!earlier.empty()) {
            print_run("earlier", before);
            printf("  longest stall %6.1f ms, %6.1f ms after\n", before.longest_stall_ms, before.stall_after_painted_ms);
            earlier_ms.push_back(before.ms);
            earlier_rss.push_back(before.usage.peak_rss_kb / 1024.0);
        }
        print_run("recorded", recorded);
        printf("  longest stall %6.1f ms  cpu vs monitor %+.1f %%\n", recorded.longest_stall_ms,
               100.0 * (recorded.usage.cpu_ms / watched.usage.cpu_ms - 1));
        fflush(stdout);
        recording_cpu.push_back(recorded.usage.cpu_ms);
        bare_ms.push_back(bare.ms);
        monitor_ms.push_back(watched.ms);
        bare_cpu.push_back(bare.usage.cpu_ms);
        monitor_cpu.push_back(watched.usage.cpu_ms);
        bare_rss.push_back(bare.usage.peak_rss_kb / 1024.0);
        monitor_rss.push_back(watched.usage.peak_rss_kb / 1024.0);
        stalls.push_back(watched.longest_stall_ms);
        stalls_after.push_back(watched.stall_after_painted_ms);
    }
    printf(" median: painted %.1f ms vs seen %.1f ms, ratio %.2f; cpu %.1f vs %.1f ms; peak rss %.1f vs %.1f MiB;"
           " longest stall %.1f ms (max of rounds %.1f ms), in the second after %.1f ms (max %.1f ms)\n",
           median(monitor_ms), median(bare_ms), median(monitor_ms) / median(bare_ms), median(monitor_cpu),
           median(bare_cpu), median(monitor_rss), median(bare_rss), median(stalls), maximum(stalls),
           median(stalls_after), maximum(stalls_after));
    printf(" recording: median cpu %.1f ms vs %.1f ms without, %+.1f %%\n", median(recording_cpu), median(monitor_cpu),
           100.0 * (median(recording_cpu) / median(monitor_cpu) - 1));
    if (!earlier.empty())
        printf(" earlier monitor: median painted %.1f ms, peak rss %.1f MiB\n", median(earlier_ms), median(earlier_rss));
    *memory = {endpoints, median(monitor_rss), earlier.empty() ? 0 : median(earlier_rss)};
    fflush(stdout);
    for (pid_t helper : helpers) stop_process(helper);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string monitor = argc > 1 ? argv[1] : MONITOR_EXE;
    const std::string earlier = argc > 2 ? argv[2] : "";
    const int domain = 100 + getpid() % 100;
    const std::string dir = configure_monitor_run("bench_scale", domain, PROCESSES + 10);
    if (!has_bench_probe(monitor) || (!earlier.empty() && !has_bench_probe(earlier))) return 1;
    printf("domain %d on loopback; %s; %ld cores, shared with whatever else runs on this machine\n", domain,
           monitor.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    printf("the monitor's time ends at the draw, after GTK has laid out and painted the visible rows; the\n"
           "bare reader's ends when its last endpoint sample is taken: it keeps no model, no window and no\n"
           "main loop, and its process is a fork of this one (no GTK loaded). The monitor's probe asks for\n"
           "a draw (at most one a frame) whenever endpoint rows are inserted, so that the moment is caught\n"
           "when the last rows are off screen; its CPU time and RSS run until it is killed, a second after\n"
           "the painted line is read (that second includes the window's analysis of the topics' matches).\n"
           "Stall: how late the probe's 100 ms timeout ran, from start to painted, and in that second\n");
    bool measured = true;
    std::vector<SizeMemory> sizes;
    for (int endpoints_each : ENDPOINTS_PER_PROCESS) {
        SizeMemory memory;
        measured = measured && measure_size(monitor, earlier, domain, endpoints_each, dir, &memory);
        sizes.push_back(memory);
    }
    if (measured && !earlier.empty()) {
        const double added = static_cast<double>(sizes.back().endpoints - sizes.front().endpoints);
        const double now_kb = (sizes.back().monitor_rss - sizes.front().monitor_rss) * 1024 / added;
        const double before_kb = (sizes.back().earlier_rss - sizes.front().earlier_rss) * 1024 / added;
        printf("memory per endpoint (peak RSS growth from %zu to %zu endpoints): %.2f KiB vs %.2f KiB earlier, %+.1f %%\n",
               sizes.front().endpoints, sizes.back().endpoints, now_kb, before_kb, 100.0 * (now_kb / before_kb - 1));
    }
    std::system(("rm -rf " + dir).c_str());
    return measured ? 0 : 1;
}
