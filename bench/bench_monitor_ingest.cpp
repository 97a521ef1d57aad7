// Ingest of a large domain by the monitor through the real library: 200 participants with
// 10,000 writers and readers on 500 topics, one of which has 100 writers and 100 readers whose
// QoS all clash. Prints the cost per discovery sample, per description (with validation), per
// statistics sample, and the memory per record.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <norvadds/dds.h>
#include <norvadds/testing.h>

#include "bench_domain.h"
#include "bench_setup.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"

using namespace bench_domain;

namespace {

// Runs the step and then flushes the in-process transport before reading the clock, so the figure
// includes whatever the flush does with the samples the step injected, in microseconds.
template <typename Step>
double timed_us(Step step) {
    auto start = std::chrono::steady_clock::now();
    step();
    norvadds_testing_flush();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    configure_inprocess_monitor("/tmp/vodazada-bench-ingest");
    if (!orrery_config_init() || !orrery_logger_init()) return 1;
    orrery_monitor_init(nullptr);
    if (orrery_monitor_get_instance() == nullptr) return 1;

    // The domain's endpoint descriptions are built before the heap is first measured, so this
    // vector's own memory is not counted in the bytes per record.
    std::vector<Endpoint> endpoints = make_domain();
    // mallinfo2().uordblks is the number of bytes the allocator has handed out and not taken back;
    // the differences taken later give the monitor's growth.
    size_t heap_before = mallinfo2().uordblks;
    // Participants are injected with the endpoints, which is why the per-sample figure divides by
    // PARTICIPANTS + ENDPOINTS.
    double discovery_us = timed_us([&] {
        inject_participants();
        for (const Endpoint &e : endpoints) inject_discovery(e);
    });
    size_t heap_after_discovery = mallinfo2().uordblks;
    double description_us = timed_us([&] {
        for (const Endpoint &e : endpoints) inject_description(e);
    });
    size_t heap_after_descriptions = mallinfo2().uordblks;
    // The heap is not sampled after statistics, so the memory line covers only discovery and
    // descriptions.
    double statistics_us = timed_us([&] {
        for (const Endpoint &e : endpoints) inject_statistics(e);
    });

    orrery_monitor *monitor = orrery_monitor_get_instance();
    // Counted from what the monitor holds, not from what was injected.
    size_t records = monitor->participants.size() + monitor->writers.size() + monitor->readers.size();
    printf("domain: %zu participants, %zu writers, %zu readers on %d topics (%d writers and %d readers clash on one)\n",
           monitor->participants.size(), monitor->writers.size(), monitor->readers.size(), TOPICS,
           CLASHING_PER_SIDE, CLASHING_PER_SIDE);
    printf("discovery:   %8.2f us per sample (%d samples, %.0f ms)\n", discovery_us / (PARTICIPANTS + ENDPOINTS),
           PARTICIPANTS + ENDPOINTS, discovery_us / 1000);
    printf("description: %8.2f us per sample (%d samples, %.0f ms)\n", description_us / ENDPOINTS, ENDPOINTS,
           description_us / 1000);
    printf("statistics:  %8.2f us per sample (%d samples, %.0f ms)\n", statistics_us / ENDPOINTS, ENDPOINTS,
           statistics_us / 1000);
    // Both figures are measured from heap_before, so the second is cumulative: for example,
    // 2,040,000 bytes of growth over 10,200 records prints 200.
    printf("memory:      %8.0f bytes per record after discovery, %.0f after descriptions (%zu records)\n",
           double(heap_after_discovery - heap_before) / records, double(heap_after_descriptions - heap_before) / records,
           records);
    orrery_monitor_shutdown();
    orrery_config_shutdown();
    orrery_logger_shutdown();
    return 0;
}
