// The monitor as a service on an idle domain: the real vodazada_monitor executable run with
// --no-window on the demo domain (tools/demo, its scenario as scripts/run starts it), both on
// copies of config/ (loopback only) with a domain id of their own. Nothing happens in the domain
// but its steady traffic: the demo's writers, its statistics every second and its leaver.
//
// Rounds alternate two modes, each a fresh monitor: plain, and with --metrics=0 (an HTTP endpoint
// on a free port of 127.0.0.1, scraped once a second by this benchmark, as the packaged service
// is). Each monitor first gets WARM_UP_S to discover the demo and take its descriptions; then,
// over WINDOW_S, the benchmark reads from /proc: the monitor's CPU (utime + stime of all its
// threads, as a share of one core over the window; the kernel counts it in 10 ms ticks, 0.03 % of
// a core over 30 s) and its resident memory (VmRSS at the start and the end of the window, VmHWM
// its peak since it started). The monitor logs at the level of config/monitor.yaml to a pipe the
// benchmark empties, as a service's journal would.
//
// The figures are absolute, a share of a core and a size, against the goals: under 1 % of a core
// and under 30 MiB. They leave out the demo's own processes (which share the machine's cores),
// and the scraping client (this process); the serving of the scrapes is in the monitor's share.
// Printing only: the exit status is 0 unless the demo or the monitor cannot run.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_processes.h"
#include "bench_setup.h"
#include "http_get.h"
#include "process_status.h"

namespace {

const int DOMAIN = 224;
const int DEFAULT_ROUNDS = 3;
const int WARM_UP_S = 20;
const int WINDOW_S = 30;
const double CPU_GOAL_PERCENT = 1.0;
const double MEMORY_GOAL_MIB = 30.0;
const char *const METRICS_LINE = "vodazada_monitor: metrics served at http://127.0.0.1:";

// The monitor's file and the demo's scenario copied onto the benchmark's domain; the DDS library's
// file of config/ as it is (its Cyclone configuration holds for any domain).
struct Files {
    std::string monitor, scenario;
    std::string dds = CONFIG_DIR "/monitor_vodazada.yaml";
};

Files write_files(const std::string &dir) {
    Files files{dir + "/monitor.yaml", dir + "/scenario.yaml"};
    copy_with_domain(CONFIG_DIR "/monitor.yaml", files.monitor, DOMAIN);
    copy_with_domain(DEMO_SCENARIO, files.scenario, DOMAIN);
    return files;
}

struct Monitor {
    pid_t pid = -1;
    int log_fd = -1;
    int metrics_port = 0;  // 0: no endpoint
};

// The monitor as the service runs it; with metrics, waits for the line that gives its port.
Monitor start_monitor(const Files &files, bool metrics) {
    std::vector<std::string> argv{MONITOR_EXE, "--no-window", "--config=" + files.monitor,
                                  "--dds-config=" + files.dds};
    if (metrics) argv.push_back("--metrics=0");
    Monitor monitor;
    monitor.pid = start_process(argv, &monitor.log_fd, true);
    if (!metrics) return monitor;
    LineReader log(monitor.log_fd);
    std::string line;
    while (log.next(&line, 10000))
        if (line.rfind(METRICS_LINE, 0) == 0) {
            monitor.metrics_port = atoi(line.c_str() + strlen(METRICS_LINE));
            break;
        }
    return monitor;
}

struct Round {
    double cpu_percent = 0;
    double rss_start_mib = 0, rss_end_mib = 0, hwm_mib = 0;
    int scrapes = 0, failed_scrapes = 0;
    size_t page_bytes = 0;
    double participants_alive = 0;  // on the last page: the demo was discovered
};

// The sum of the vodazada_participants series with status "alive" on a metrics page.
double alive_participants_on(const std::string &page) {
    const std::string name = "vodazada_participants{";
    double alive = 0;
    for (size_t at = page.find(name); at != std::string::npos; at = page.find(name, at + 1)) {
        const size_t end = page.find('\n', at);
        const std::string series = page.substr(at, end - at);
        if (series.find("status=\"alive\"") != std::string::npos) alive += atof(series.c_str() + series.rfind(' '));
    }
    return alive;
}

double memory_mib(pid_t pid, const char *field) { return process_memory_kb(pid, field) / 1024.0; }

// Whether the monitor ended by itself; it is then reaped, and nothing is left to stop.
bool has_exited(Monitor *monitor) {
    if (waitpid(monitor->pid, nullptr, WNOHANG) != monitor->pid) return false;
    monitor->pid = -1;
    return true;
}

// Runs for seconds, a second at a time: scrapes the endpoint (if any) and empties the monitor's
// log meanwhile. False when the monitor ended.
bool idle_for(Monitor *monitor, LineReader &log, int seconds, Round *round) {
    std::string line;
    for (int second = 0; second < seconds; ++second) {
        const double next = monotonic_ms() + 1000;
        if (monitor->metrics_port > 0) {
            const test_support::HttpReply reply = test_support::http_get("127.0.0.1", monitor->metrics_port, "/metrics");
            ++round->scrapes;
            if (reply.status == 200) {
                round->page_bytes = reply.body.size();
                round->participants_alive = alive_participants_on(reply.body);
            } else {
                ++round->failed_scrapes;
            }
        }
        while (log.next(&line, static_cast<int>(std::max(0.0, next - monotonic_ms())))) {
        }
        const double left_ms = next - monotonic_ms();  // the log ended early: the monitor did
        if (left_ms > 0) usleep(static_cast<useconds_t>(left_ms * 1000));
        if (has_exited(monitor)) return false;
    }
    return true;
}

// One round of a mode: a fresh monitor, warmed up, then measured; false when it stopped early.
bool run_round(const Files &files, bool metrics, Round *round) {
    Monitor monitor = start_monitor(files, metrics);
    LineReader log(monitor.log_fd);
    bool ran = !metrics || monitor.metrics_port > 0;
    Round warm_up;
    ran = ran && idle_for(&monitor, log, WARM_UP_S, &warm_up);
    if (ran) {
        const double cpu_before = process_cpu_ms(monitor.pid), start = monotonic_ms();
        round->rss_start_mib = memory_mib(monitor.pid, "VmRSS");
        ran = idle_for(&monitor, log, WINDOW_S, round);
        round->cpu_percent = (process_cpu_ms(monitor.pid) - cpu_before) / (monotonic_ms() - start) * 100;
        round->rss_end_mib = memory_mib(monitor.pid, "VmRSS");
        round->hwm_mib = memory_mib(monitor.pid, "VmHWM");
    }
    stop_process(monitor.pid);
    close(monitor.log_fd);
    return ran;
}

const char *against(double figure, double goal) { return figure < goal ? "under the goal" : "OVER the goal"; }

void print_summary(const char *mode, const std::vector<Round> &rounds) {
    std::vector<double> cpu, rss, hwm;
    for (const Round &round : rounds) {
        cpu.push_back(round.cpu_percent);
        rss.push_back(round.rss_end_mib);
        hwm.push_back(round.hwm_mib);
    }
    printf("%s: CPU %.2f %% of a core (median), %.2f at most: %s of %.0f %%\n", mode, median(cpu), maximum(cpu),
           against(maximum(cpu), CPU_GOAL_PERCENT), CPU_GOAL_PERCENT);
    printf("%s: VmRSS %.1f MiB (median), VmHWM %.1f MiB at most: %s of %.0f MiB\n", mode, median(rss), maximum(hwm),
           against(maximum(hwm), MEMORY_GOAL_MIB), MEMORY_GOAL_MIB);
}

}  // namespace

int main() {
    const int rounds = bench_rounds(DEFAULT_ROUNDS);
    const std::string dir = "/tmp/bench_service_idle." + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    const Files files = write_files(dir);
    printf("domain %d on loopback; the demo and %s --no-window; %d rounds per mode, each a fresh monitor: %d s of "
           "warm-up, then %d s measured; %ld cores, shared with the demo\n",
           DOMAIN, MONITOR_EXE, rounds, WARM_UP_S, WINDOW_S, sysconf(_SC_NPROCESSORS_ONLN));
    fflush(stdout);
    const pid_t demo = start_process({DEMO_EXE, files.scenario, "--dds-config", files.dds});

    std::vector<Round> plain, metrics;
    int status = 0;
    for (int round = 0; round < rounds && status == 0; ++round) {
        for (bool with_metrics : {round % 2 != 0, round % 2 == 0}) {
            Round figures;
            if (!run_round(files, with_metrics, &figures)) {
                fprintf(stderr, "bench_service_idle: the monitor%s stopped or did not start\n",
                        with_metrics ? " with --metrics=0" : "");
                status = 1;
                break;
            }
            (with_metrics ? metrics : plain).push_back(figures);
            printf("round %d, %-14s CPU %.2f %% of a core; VmRSS %.1f -> %.1f MiB, VmHWM %.1f MiB", round + 1,
                   with_metrics ? "--metrics=0:" : "plain:", figures.cpu_percent, figures.rss_start_mib,
                   figures.rss_end_mib, figures.hwm_mib);
            if (with_metrics)
                printf("; %d scrapes, %d failed, %zu bytes a page, %.0f participants alive", figures.scrapes,
                       figures.failed_scrapes, figures.page_bytes, figures.participants_alive);
            printf("\n");
            fflush(stdout);
        }
    }
    stop_process(demo);
    std::system(("rm -rf " + dir).c_str());
    if (status != 0) return status;
    print_summary("plain", plain);
    print_summary("--metrics=0, scraped once a second", metrics);
    return 0;
}
