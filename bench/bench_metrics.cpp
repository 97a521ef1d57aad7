// The metrics of a large domain (bench_domain.h: 200 participants, 10,000 writers and readers,
// each described and with statistics, 200 of them clashing), scraped over HTTP from the endpoint
// on 127.0.0.1, with series per endpoint and per topic only. Time: a whole scrape (median and
// slowest of the rounds), beside the page built in memory without HTTP. Stall: meanwhile a
// thread stands for the window's main loop and takes the monitor's lock every millisecond, as
// its drain and cell functions do; the longest it waited is the longest the window would stall.
// Baseline: the same thread for as long again after each round, without a scrape, which is what
// the machine alone makes it wait (for a core, mostly).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <prometheus/text_serializer.h>

#include "bench_domain.h"
#include "bench_setup.h"
#include "http_get.h"
#include "metrics_endpoint.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"

namespace {

// Takes and releases the monitor's lock every millisecond until stopped; the longest wait.
class LockWaiter {
public:
    LockWaiter() : thread_([this] { run(); }) {}
    double stop() {
        running_ = false;
        thread_.join();
        return longest_ms_;
    }

private:
    void run() {
        orrery_monitor *monitor = orrery_monitor_get_instance();
        while (running_) {
            auto asked = std::chrono::steady_clock::now();
            { std::lock_guard<std::mutex> lock(monitor->lock); }
            std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - asked;
            longest_ms_ = std::max(longest_ms_, waited.count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::atomic<bool> running_{true};
    double longest_ms_ = 0;
    std::thread thread_;  // last: it starts once the rest is made
};

size_t series_of(const std::string &page) {
    size_t series = 0;
    for (size_t start = 0; start < page.size();) {
        size_t end = page.find('\n', start);
        if (end == std::string::npos) end = page.size();
        if (end > start && page[start] != '#') ++series;
        start = end + 1;
    }
    return series;
}

bool measure(const char *detail, bool per_endpoint, int rounds) {
    MetricsSettings settings;
    settings.version = "bench";
    settings.per_endpoint = per_endpoint;
    std::string error;
    std::unique_ptr<MetricsEndpoint> endpoint = MetricsEndpoint::start("127.0.0.1", 0, settings, &error);
    if (endpoint == nullptr) {
        fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::string page;
    std::vector<double> scrapes, in_memory, collected, serialized;
    double stall = 0, idle_stall = 0;
    for (int round = 0; round < rounds; ++round) {
        LockWaiter window;
        const double busy_ms = elapsed_ms([&] {
            scrapes.push_back(
                elapsed_ms([&] { page = test_support::http_get("127.0.0.1", endpoint->port(), "/metrics").body; }));
            in_memory.push_back(elapsed_ms([&] {
                std::vector<prometheus::MetricFamily> families;
                collected.push_back(elapsed_ms([&] { families = endpoint->metrics().Collect(); }));
                serialized.push_back(elapsed_ms([&] { prometheus::TextSerializer().Serialize(families); }));
            }));
        });
        stall = std::max(stall, window.stop());
        LockWaiter idle;
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(busy_ms));
        idle_stall = std::max(idle_stall, idle.stop());
    }
    printf("--metrics-detail=%-8s %6zu series, %5.1f MB a page\n", detail, series_of(page), page.size() / 1e6);
    printf("  scrape over HTTP:        %7.1f ms median, %7.1f ms slowest (%d rounds)\n", median(scrapes),
           *std::max_element(scrapes.begin(), scrapes.end()), rounds);
    printf("  page built in memory:    %7.1f ms median: families %.1f ms, text %.1f ms\n", median(in_memory),
           median(collected), median(serialized));
    printf("  longest wait for the lock meanwhile (the window's stall): %.1f ms; as long without a scrape: %.1f ms\n",
           stall, idle_stall);
    return true;
}

size_t with_statistics(const orrery_monitor &monitor) {
    size_t count = 0;
    monitor.writers.walk([&](const DataWriterInfo *writer) { count += writer->has_statistics; });
    monitor.readers.walk([&](const DataReaderInfo *reader) { count += reader->has_statistics; });
    return count;
}

}  // namespace

int main() {
    configure_inprocess_monitor("/tmp/vodazada-bench-metrics");
    if (!orrery_config_init() || !orrery_logger_init()) return 1;
    orrery_monitor_init(nullptr);
    if (orrery_monitor_get_instance() == nullptr) return 1;
    bench_domain::inject_domain();
    orrery_monitor *monitor = orrery_monitor_get_instance();
    printf("domain: %zu participants, %zu writers, %zu readers, %zu of them with statistics\n",
           monitor->participants.size(), monitor->writers.size(), monitor->readers.size(), with_statistics(*monitor));
    const int rounds = bench_rounds(15);
    bool measured = measure("endpoint", true, rounds) && measure("topic", false, rounds);
    orrery_monitor_shutdown();
    orrery_config_shutdown();
    orrery_logger_shutdown();
    return measured ? 0 : 1;
}
