// Discovery of a large remote domain on loopback: a helper process holds 1,000 writers and
// readers; the time until all of them are in the monitor's registries (monitor started on the
// cyclone transport) beside the time a bare Cyclone DDS program reading DCPSPublication and
// DCPSSubscription takes to see them. Each measurement runs in a fresh child process, three
// rounds each; prints the figures and the ratio of the medians.
// Usage: bench_cyclone_discovery [endpoints]
#include <dds/dds.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bare_discovery.h"
#include "bench_processes.h"
#include "bench_setup.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"

namespace {

using Clock = std::chrono::steady_clock;

double elapsed_ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The monitor stack on the cyclone transport, polled until its registries hold every endpoint.
double measure_monitor(int domain, size_t endpoints) {
    const std::string dir = "/tmp/bench_cyclone_discovery." + std::to_string(getpid());
    configure_cyclone_monitor(dir.c_str(), domain, "");

    const Clock::time_point start = Clock::now();
    orrery_config_init();
    orrery_logger_init();
    orrery_monitor_listener listener = {};
    orrery_monitor_init(&listener);
    orrery_monitor *instance = orrery_monitor_get_instance();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(instance->lock);
            if (instance->writers.size() + instance->readers.size() >= endpoints) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double result = elapsed_ms(start);
    std::system(("rm -rf " + dir).c_str());
    return result;  // the child process ends without shutting the monitor down
}

// Runs measure in a fresh child process and returns its figure.
template <typename Measure>
double in_child(Measure measure) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        const double figure = measure();
        (void)!write(pipe_fds[1], &figure, sizeof figure);
        _exit(0);
    }
    close(pipe_fds[1]);
    double figure = -1;
    (void)!read(pipe_fds[0], &figure, sizeof figure);
    close(pipe_fds[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return figure;
}

}  // namespace

int main(int argc, char **argv) {
    const size_t endpoints = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    const int domain = 1 + getpid() % 200;
    setenv("CYCLONEDDS_URI", loopback_cyclone_xml(50).c_str(), 1);

    const pid_t helper = start_ready_helper({MANY_ENDPOINTS_EXE, std::to_string(domain), std::to_string(endpoints)});
    if (helper < 0) return 1;
    std::printf("domain %d, %zu remote writers and readers on loopback\n", domain, endpoints);

    std::vector<double> bare, monitor;
    for (int round = 0; round < 3; ++round) {
        bare.push_back(in_child([&] { return bare_discovery_ms(domain, endpoints); }));
        monitor.push_back(in_child([&] { return measure_monitor(domain, endpoints); }));
        std::printf("round %d: bare reader %8.1f ms   monitor %8.1f ms\n", round + 1, bare.back(),
                    monitor.back());
    }
    std::printf("median:  bare reader %8.1f ms   monitor %8.1f ms   ratio %.2f (goal <= 1.5)\n",
                median(bare), median(monitor), median(monitor) / median(bare));
    stop_process(helper);
    return 0;
}
